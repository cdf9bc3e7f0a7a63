// Internal to the physics module: the one ray walk every ray query and the wheels use, and the
// broadphase that keeps a balanced tree of its resting objects for it.
#pragma once

#include "engine/physics/detail/World.h"

#include <cstdint>
#include <vector>

namespace engine::physics_detail {

// Bullet's broadphase, which also keeps its resting set (the objects that did not move lately: statics,
// sleeping bodies) as a tree built top-down for ray queries. Bullet grows its own trees one insertion at
// a time, and on a level's long road those become so loose that a short ray wades through hundreds of
// boxes; objects joining the set are tested one by one and those leaving it are struck out, until enough
// changed that the query tree is built again (on the next query).
class QueryBroadphase final : public btDbvtBroadphase {
  public:
    struct Node {
        btVector3 lo, hi;
        // An inner node's children are nodes[first] and nodes[second]; a leaf holds leaves[first]
        // (second < 0).
        int first = 0;
        int second = -1;
    };

    struct RestingSet {
        const std::vector<Node>& nodes;
        // Bullet's own leaves, which the query tree's leaves point to (null: gone since).
        const std::vector<const btDbvtNode*>& leaves;
        // Leaves that joined the resting set since the tree was built (null: gone again).
        const std::vector<const btDbvtNode*>& joined;
    };

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    // The resting set as it is now, for a ray query.
    RestingSet Resting();

  private:
    // Joined leaves tested one by one before the tree is built again.
    static constexpr std::size_t kJoinedMax = 16;
    struct Centre {
        btVector3 c;
        const btDbvtNode* leaf;
    };
    void Forget(btBroadphaseProxy* proxy);
    void Rebuild();
    int Build(int begin, int end);

    std::vector<const btDbvtNode*> leaves_;
    std::vector<const btDbvtNode*> joined_;
    std::vector<Centre> centres_;
    std::vector<Node> nodes_;
    std::size_t gone_ = 0;
};

// Bullet's ray test over the world's broadphase, nearest boxes first: a subtree whose box begins
// beyond what the callback still accepts (its m_closestHitFraction, which a nearest-hit callback
// lowers as it finds hits) is not entered, and neither is a collision object's shape. The callback
// sees every hit btCollisionWorld::rayTest would give it that it can still take, in another order, so
// callbacks must not depend on the order (ties broken by collider id).
void CastRay(WorldImpl& w, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb);

}  // namespace engine::physics_detail
