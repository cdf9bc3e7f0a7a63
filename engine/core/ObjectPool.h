// Copies of one template made ahead of play and handed out instead of instantiated and destroyed, so a
// frame that shows an effect allocates nothing. A copy waits inactive (its components never created),
// is handed out active (created, enabled and started in that order, as a fresh copy is) and comes back
// when it is destroyed (`Destroy`, at once, timed, or by a particle system's stop action): at the
// frame's end, as a fresh copy would be freed, it is disabled, destroyed (OnDisable, OnDestroy) and
// refilled with the template's field values, so the next hand-out starts from the template again.
// Templates whose objects carry behaviours are not pooled: their copies are instantiated and destroyed
// as before (a behaviour's private state and its place in the runtime's call lists belong to a fresh
// object).
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Runtime;
class Transform;

class ObjectPool {
  public:
    // A pool of `count` copies of `original` (a template's root) in the current runtime's active scene.
    ObjectPool(const GameObject& original, int count);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // A copy at position/rotation (under parent, when given), live from now on. With lifetime > 0 it
    // goes back by itself that many seconds later, of game time or (realTime) of real time. A pool that
    // runs dry makes one more copy (the only allocation a pool makes after it is filled; logged).
    GameObject* Take(const Vec3& position, const Quat& rotation, Transform* parent = nullptr,
                     float lifetime = 0, bool realTime = false);

    // Makes copies until the pool has `count` (for filling it while a level loads).
    void Reserve(int count);

    const GameObject* original() const { return original_.get(); }
    // Whether copies are pooled (else Take instantiates and the copies are destroyed as usual).
    bool pooling() const { return pooling_; }
    // Copies waiting to be handed out; copies handed out; copies made.
    std::size_t available() const { return free_.size(); }
    std::size_t inUse() const { return used_.size(); }
    std::size_t size() const { return copies_.size(); }

  private:
    friend class Runtime;
    struct Copy {
        Ref<GameObject> root;
        // The template's objects and components against the copy's, in the same order, for refilling
        // fields (references inside the template point into the copy).
        std::vector<std::pair<const GameObject*, GameObject*>> objects;
        std::vector<std::pair<const Component*, Component*>> components;
        CopyContext remap;
    };
    struct Lent {
        Copy* copy;
        double dueAt;  // < 0: until destroyed
        bool realTime;
        bool returning;  // destroyed: goes back at the frame's end
    };

    Copy* Make();
    // A destroyed copy: back at once (outside a frame) or at the frame's end.
    void Return(GameObject& root, bool now);
    void Give(std::size_t lent);
    void Refill(Copy& c);
    void EndOfFrame();

    Ref<GameObject> original_;
    Runtime* runtime_;
    bool pooling_ = true;
    int hook_ = 0;
    std::vector<std::unique_ptr<Copy>> copies_;
    std::vector<Copy*> free_;
    std::vector<Lent> used_;
};

}  // namespace engine
