// Ray casts and overlap queries on a world, and the static Physics front that uses the active
// scene's world.
#include "engine/physics/detail/RayCast.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

using physics_detail::ColliderOf;
using physics_detail::ColliderOfWrapper;
using physics_detail::ColliderRec;
using physics_detail::ToBt;
using physics_detail::ToGlm;

// Answers ray and overlap queries by running a Bullet test with a callback that filters and
// gathers hits. Filtering has two stages: whole objects are tested before Bullet looks at their
// shapes, then each reported hit is traced to its collider record and tested again. A ray query
// first goes through RaySpan, which turns its direction and range into a finite segment, and ToHit
// later turns fractions of that segment into distances and points. Overlaps place a temporary
// probe object in the world's contact test. The static Physics functions forward to the active
// scene's world.
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

namespace physics_detail {

// ---------------------------------------------------------------- the resting set's query tree

void QueryBroadphase::Forget(btBroadphaseProxy* proxy) {
    auto* p = static_cast<btDbvtProxy*>(proxy);
    if (p->stage != STAGECOUNT)
        return;  // not resting: Bullet's own tree of the moving set holds it
    // Its Bullet leaf is about to go: out of the query tree (whose boxes may stay larger) or the list
    // of those that came since.
    for (auto* list : {&leaves_, &joined_}) {
        auto at = std::find(list->begin(), list->end(), p->leaf);
        if (at != list->end()) {
            *at = nullptr;
            ++gone_;
            return;
        }
    }
}

btBroadphaseProxy* QueryBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                int shapeType, void* userPtr, int collisionFilterGroup,
                                                int collisionFilterMask, btDispatcher* dispatcher) {
    // Room for every proxy to come to rest, made as colliders come in, so that no query allocates.
    std::size_t all = static_cast<std::size_t>(m_sets[0].m_leaves + m_sets[1].m_leaves) + 1;
    if (leaves_.capacity() < all) {
        std::size_t room = std::max<std::size_t>(64, 2 * all);
        leaves_.reserve(room);
        joined_.reserve(room);
        centres_.reserve(room);
        nodes_.reserve(2 * room);
    }
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                         collisionFilterMask, dispatcher);
}

void QueryBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    Forget(proxy);
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void QueryBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    // A resting proxy given a box (moved or not) goes back to the moving set.
    Forget(proxy);
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void QueryBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Proxies that stayed put long enough join the resting set here (and only join it), at the head
    // of its list.
    int resting = m_sets[1].m_leaves;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    int joined = m_sets[1].m_leaves - resting;
    btDbvtProxy* p = m_stageRoots[STAGECOUNT];
    for (int i = 0; i < joined && p; ++i, p = p->links[1])
        joined_.push_back(p->leaf);
}

QueryBroadphase::RestingSet QueryBroadphase::Resting() {
    // Built again once enough came or went that the tree is no longer a good one.
    std::size_t held = leaves_.size() + joined_.size();
    if (joined_.size() > kJoinedMax || (gone_ > 0 && 2 * gone_ > held))
        Rebuild();
    return {nodes_, leaves_, joined_};
}

void QueryBroadphase::Rebuild() {
    leaves_.clear();
    joined_.clear();
    nodes_.clear();
    gone_ = 0;
    struct Collect : btDbvt::ICollide {
        std::vector<const btDbvtNode*>& out;
        explicit Collect(std::vector<const btDbvtNode*>& o) : out(o) {}
        void Process(const btDbvtNode* leaf) override { out.push_back(leaf); }
    } collect(leaves_);
    if (m_sets[1].m_root)
        btDbvt::enumLeaves(m_sets[1].m_root, collect);
    centres_.resize(leaves_.size());
    for (std::size_t i = 0; i < leaves_.size(); ++i)
        centres_[i] = {leaves_[i]->volume.Center(), leaves_[i]};
    if (!centres_.empty()) {
        Build(0, static_cast<int>(centres_.size()));
    }
    for (std::size_t i = 0; i < centres_.size(); ++i)
        leaves_[i] = centres_[i].leaf;
}

int QueryBroadphase::Build(int begin, int end) {
    int at = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    const btDbvtNode* l0 = centres_[begin].leaf;
    btVector3 lo = l0->volume.Mins(), hi = l0->volume.Maxs();
    btVector3 clo = centres_[begin].c, chi = clo;
    for (int i = begin + 1; i < end; ++i) {
        lo.setMin(centres_[i].leaf->volume.Mins());
        hi.setMax(centres_[i].leaf->volume.Maxs());
        clo.setMin(centres_[i].c);
        chi.setMax(centres_[i].c);
    }
    nodes_[at].lo = lo;
    nodes_[at].hi = hi;
    if (end - begin == 1) {
        nodes_[at].first = begin;
        nodes_[at].second = -1;
        return at;
    }
    // Halves by count along the axis the centres spread most on.
    int axis = (chi - clo).maxAxis();
    int mid = begin + (end - begin) / 2;
    std::nth_element(centres_.begin() + begin, centres_.begin() + mid, centres_.begin() + end,
                     [axis](const Centre& x, const Centre& y) { return x.c[axis] < y.c[axis]; });
    int first = Build(begin, mid);
    int second = Build(mid, end);
    nodes_[at].first = first;
    nodes_[at].second = second;
    return at;
}

namespace {

// Hits this much beyond the nearest taken are still looked for, against rounding between a box's
// entry distance and the hit found inside it.
constexpr btScalar kReachSlack = 1e-4f;

// One ray walking down trees of boxes, the nearer child first.
class RayWalk {
  public:
    RayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
        : cb_(cb), from_(from) {
        fromT_.setIdentity();
        fromT_.setOrigin(from);
        toT_.setIdentity();
        toT_.setOrigin(to);
        // As Bullet's own walk sets its ray up, so that both meet the same boxes.
        btVector3 d = to - from;
        if (!(d.length2() > btScalar(0)))
            return;
        btVector3 dir = d.normalized();
        for (int a = 0; a < 3; ++a) {
            invDir_[a] = dir[a] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[a];
            signs_[a] = invDir_[a] < btScalar(0);
        }
        length_ = dir.dot(d);
    }

    bool Usable() const { return length_ > btScalar(0); }

    // Bullet's tree (the moving set: a few objects).
    void Walk(const btDbvtNode* root) {
        struct Tree {
            const btDbvtNode* root;
            const btDbvtNode* Root() const { return root; }
            static bool Inner(const btDbvtNode* n) { return n->isinternal(); }
            static const btDbvtNode* Child(const btDbvtNode* n, int k) { return n->childs[k]; }
            static const btDbvtNode* Leaf(const btDbvtNode* n) { return n; }
            static btVector3 Lo(const btDbvtNode* n) { return n->volume.Mins(); }
            static btVector3 Hi(const btDbvtNode* n) { return n->volume.Maxs(); }
        };
        if (root)
            Run(Tree{root}, root);
    }

    // The resting set: its query tree, and those that joined it since, one by one.
    void Walk(const QueryBroadphase::RestingSet& set) {
        for (const btDbvtNode* n : set.joined) {
            if (n)
                Leaf(n);
        }
        const auto& nodes = set.nodes;
        const auto& leaves = set.leaves;
        struct Tree {
            const QueryBroadphase::Node* nodes;
            const btDbvtNode* const* leaves;
            bool Inner(int n) const { return nodes[n].second >= 0; }
            int Child(int n, int k) const { return k == 0 ? nodes[n].first : nodes[n].second; }
            const btDbvtNode* Leaf(int n) const { return leaves[nodes[n].first]; }
            btVector3 Lo(int n) const { return nodes[n].lo; }
            btVector3 Hi(int n) const { return nodes[n].hi; }
        };
        if (!nodes.empty())
            Run(Tree{nodes.data(), leaves.data()}, 0);
    }

  private:
    template <class Tree, class N>
    void Run(const Tree& tree, N root) {
        btScalar t;
        if (!Enter(tree.Lo(root), tree.Hi(root), t))
            return;
        struct Entry {
            N node;
            btScalar t;
        };
        std::array<Entry, 64> stack;
        std::size_t depth = 0;
        stack[depth++] = {root, t};
        while (depth > 0) {
            if (cb_.m_closestHitFraction == btScalar(0))
                return;  // a hit at the ray's start: nothing comes nearer
            Entry e = stack[--depth];
            if (e.t > Reach())
                continue;  // a nearer hit came since this box was put aside
            if (!tree.Inner(e.node)) {
                Leaf(tree.Leaf(e.node));
                continue;
            }
            N c0 = tree.Child(e.node, 0), c1 = tree.Child(e.node, 1);
            btScalar t0, t1;
            bool in0 = Enter(tree.Lo(c0), tree.Hi(c0), t0), in1 = Enter(tree.Lo(c1), tree.Hi(c1), t1);
            if (in0 && in1 && t1 < t0) {
                std::swap(c0, c1);
                std::swap(t0, t1);
            }
            // The farther child first, so that the nearer one is taken next.
            const bool in[2] = {in1, in0};
            const N child[2] = {c1, c0};
            const btScalar at[2] = {t1, t0};
            for (int k = 0; k < 2; ++k) {
                if (!in[k] || at[k] > Reach())
                    continue;
                if (depth == stack.size())
                    Run(tree, child[k]);  // deeper than the stack holds (an unbalanced tree): on its own
                else
                    stack[depth++] = {child[k], at[k]};
            }
        }
    }

    // Where the ray enters a box (Bullet's own test); false when it misses it.
    bool Enter(const btVector3& lo, const btVector3& hi, btScalar& tmin) const {
        const btVector3 bounds[2] = {lo, hi};
        tmin = 1;
        return btRayAabb2(from_, invDir_, signs_, bounds, tmin, 0, length_);
    }
    // How far along the ray a hit may still be taken.
    btScalar Reach() const { return cb_.m_closestHitFraction * length_ + kReachSlack; }

    void Leaf(const btDbvtNode* n) {
        if (!n)
            return;  // gone from the resting set since its query tree was built
        // The leaf's own box, as Bullet's walk tests it.
        btScalar t;
        if (!Enter(n->volume.Mins(), n->volume.Maxs(), t) || t > Reach())
            return;
        auto* proxy = static_cast<btBroadphaseProxy*>(n->data);
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb_.needsCollision(proxy))
            return;
        const btCollisionShape* shape = o->getCollisionShape();
        if (OutOfReach(*shape, o->getWorldTransform()))
            return;
        btCollisionWorld::rayTestSingle(fromT_, toT_, o, shape, o->getWorldTransform(), cb_);
    }

    // Whether the ray surely misses a box, sphere or capsule within the reach left: Bullet's cast of
    // a ray against them (GJK) stops within a millimetre of the surface, so a ray that passes the
    // shape grown by twice that cannot hit it, and that is cheaply told. Other shapes: false.
    bool OutOfReach(const btCollisionShape& shape, const btTransform& pose) const {
        constexpr btScalar kGrow = 0.002f;
        if (!(cb_.m_flags & btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest))
            return false;  // another cast, another tolerance
        const int type = shape.getShapeType();
        if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE)
            return false;
        const btTransform toLocal = pose.inverse();
        const btVector3 a = toLocal * fromT_.getOrigin(), b = toLocal * toT_.getOrigin();
        const btVector3 d = b - a;
        // The share of the ray still open, with room for rounding.
        const btScalar reach = std::min(btScalar(1), cb_.m_closestHitFraction + kReachSlack / length_);
        if (type == BOX_SHAPE_PROXYTYPE) {
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin() +
                                btVector3(kGrow, kGrow, kGrow);
            btScalar lo = 0, hi = reach;
            for (int i = 0; i < 3; ++i) {
                if (d[i] == btScalar(0)) {
                    if (a[i] < -h[i] || a[i] > h[i])
                        return true;
                    continue;
                }
                btScalar t1 = (-h[i] - a[i]) / d[i], t2 = (h[i] - a[i]) / d[i];
                if (t1 > t2)
                    std::swap(t1, t2);
                lo = std::max(lo, t1);
                hi = std::min(hi, t2);
                if (lo > hi)
                    return true;
            }
            return false;
        }
        // Sphere and capsule: a segment (a point for the sphere) with a radius; the ray misses when
        // its open part stays farther from the segment than that.
        btVector3 p0(0, 0, 0), p1(0, 0, 0);
        btScalar r;
        if (type == SPHERE_SHAPE_PROXYTYPE) {
            r = static_cast<const btSphereShape&>(shape).getRadius();
        } else {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            r = c.getRadius();
            p0[c.getUpAxis()] = -c.getHalfHeight();
            p1[c.getUpAxis()] = c.getHalfHeight();
        }
        return SegmentsApart(a, a + d * reach, p0, p1) > r + kGrow;
    }

    // Distance between two segments (the closest points found by clamping, in double for a safe margin).
    static double SegmentsApart(const btVector3& p, const btVector3& q, const btVector3& s,
                                const btVector3& t) {
        const glm::dvec3 p1(p.x(), p.y(), p.z()), q1(q.x(), q.y(), q.z());
        const glm::dvec3 p2(s.x(), s.y(), s.z()), q2(t.x(), t.y(), t.z());
        const glm::dvec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
        const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
        double u = 0, v = 0;
        if (a <= 1e-18 && e <= 1e-18)
            return glm::length(r);
        if (a <= 1e-18) {
            v = std::clamp(f / e, 0.0, 1.0);
        } else {
            const double c = glm::dot(d1, r);
            if (e <= 1e-18) {
                u = std::clamp(-c / a, 0.0, 1.0);
            } else {
                const double b = glm::dot(d1, d2), den = a * e - b * b;
                u = den > 1e-18 ? std::clamp((b * f - c * e) / den, 0.0, 1.0) : 0.0;
                v = (b * u + f) / e;
                if (v < 0) {
                    v = 0;
                    u = std::clamp(-c / a, 0.0, 1.0);
                } else if (v > 1) {
                    v = 1;
                    u = std::clamp((b - c) / a, 0.0, 1.0);
                }
            }
        }
        return glm::length((p1 + d1 * u) - (p2 + d2 * v));
    }

    btCollisionWorld::RayResultCallback& cb_;
    btVector3 from_;
    btTransform fromT_, toT_;
    btVector3 invDir_{0, 0, 0};
    unsigned signs_[3] = {0, 0, 0};
    btScalar length_ = 0;
};

}  // namespace

void CastRay(WorldImpl& w, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb) {
    RayWalk walk(from, to, cb);
    if (!walk.Usable())
        return;
    // The moving set in Bullet's own tree, the resting set in the query tree.
    auto& bp = static_cast<QueryBroadphase&>(*w.broadphase);
    walk.Walk(bp.m_sets[0].m_root);
    walk.Walk(bp.Resting());
}

}  // namespace physics_detail

namespace {

// Queries read each collider's layer from its object as it is now (the world takes layer changes
// over at the next step); a body is looked into child by child.
bool ProxyPasses(const btCollisionObject* o, std::uint32_t mask, bool triggers,
                 const btCollisionObject* self) {
    if (o == self)
        return false;
    // A body's colliders may differ in layer and trigger state, so the body passes whole here and
    // ColliderPasses decides for each of its colliders.
    if (o->getUserIndex() == physics_detail::kBodyTag)
        return true;
    if (o->getUserIndex() == physics_detail::kColliderTag) {
        auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
        if (r->trigger && !triggers)
            return false;
        return (mask >> r->collider->gameObject()->layer()) & 1u;
    }
    return false;
}

// The second stage of the filter, run on every reported hit. It accepts a null record as "no
// match" and also drops colliders that are being destroyed but may still have a shape in the
// world.
bool ColliderPasses(const ColliderRec* r, std::uint32_t mask, bool triggers) {
    return r && (!r->trigger || triggers) && ((mask >> r->collider->gameObject()->layer()) & 1u) &&
           !r->collider->IsDestroying();
}

// Whether a proxy's colliders are all on `ignore` or below it (a body's colliders are on its object
// or below it).
bool ProxyIgnored(const btCollisionObject* o, const Transform* ignore) {
    if (!ignore)
        return false;
    if (o->getUserIndex() == physics_detail::kBodyTag)
        return static_cast<const physics_detail::BodyRec*>(o->getUserPointer())
            ->rb->transform()
            ->IsChildOf(*ignore);
    if (o->getUserIndex() == physics_detail::kColliderTag)
        return static_cast<const ColliderRec*>(o->getUserPointer())
            ->collider->transform()
            ->IsChildOf(*ignore);
    return false;
}

struct QueryRay : btCollisionWorld::RayResultCallback {
    std::uint32_t mask;
    bool triggers;
    bool all;
    const Transform* ignore = nullptr;  // colliders on it or below it are passed over
    struct Hit {
        float fraction;
        ColliderRec* r;
        btVector3 normal;
    };
    std::vector<Hit> hits;  // every hit (all)
    Hit nearest{};          // the nearest hit (not all)
    bool found = false;
    // The nearest hits, one per collider, in order (when keepCap > 0): fixed room, no allocation.
    std::array<Hit, Physics::kMaxRaycastResults> kept{};
    std::size_t keepCap = 0;
    std::size_t keptCount = 0;

    // Equal fractions are settled by record id, so the order does not depend on the order in which
    // Bullet visits objects.
    static bool Before(const Hit& a, const Hit& b) {
        return a.fraction < b.fraction || (a.fraction == b.fraction && a.r->id < b.r->id);
    }
    // Inserts a hit into the sorted array while holding one entry per collider. With room for 2
    // and fractions 0.2 and 0.5 kept, a hit of another collider at 0.3 pushes out 0.5, and one at
    // 0.7 is dropped.
    void Keep(const Hit& h) {
        std::size_t at = 0;
        for (; at < keptCount && kept[at].r != h.r; ++at) {
        }
        if (at < keptCount) {
            if (!Before(h, kept[at]))
                return;  // this collider is already kept nearer
            // The new hit is nearer than this collider's old one: close the gap first, so that the
            // insertion below cannot leave the collider in twice.
            for (; at + 1 < keptCount; ++at)
                kept[at] = kept[at + 1];
            --keptCount;
        }
        if (keptCount == keepCap && !Before(h, kept[keptCount - 1]))
            return;
        // Either a new slot is opened or, when full, the last and farthest entry is given up.
        // Entries that come after the new hit then move back by one.
        std::size_t i = keptCount < keepCap ? keptCount++ : keptCount - 1;
        for (; i > 0 && Before(h, kept[i - 1]); --i)
            kept[i] = kept[i - 1];
        kept[i] = h;
    }

    QueryRay(std::uint32_t m, bool t, bool a) : mask(m), triggers(t), all(a) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact distances on solids
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return ProxyPasses(o, mask, triggers, nullptr) && !ProxyIgnored(o, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
        int child = rr.m_localShapeInfo ? rr.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* r = ColliderOf(rr.m_collisionObject, child);
        if (!ColliderPasses(r, mask, triggers))
            return m_closestHitFraction;
        if (ignore && r->collider->transform()->IsChildOf(*ignore))
            return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? rr.m_hitNormalLocal
                          : rr.m_collisionObject->getWorldTransform().getBasis() * rr.m_hitNormalLocal;
        m_collisionObject = rr.m_collisionObject;
        if (keepCap > 0) {
            Keep({rr.m_hitFraction, r, n});
            // Once the room is full, only hits up to the farthest kept one can still get in.
            if (keptCount == keepCap)
                m_closestHitFraction = std::min(1.0f, std::nextafter(kept[keptCount - 1].fraction, 2.0f));
            return m_closestHitFraction;
        }
        if (all) {
            hits.push_back({rr.m_hitFraction, r, n});
            return m_closestHitFraction;
        }
        // Kept in place: a nearest-hit query allocates nothing. Coincident faces tie on distance;
        // the same rule as the sorted queries decides, rather than the order Bullet met them in.
        Hit h{rr.m_hitFraction, r, n};
        if (!found || Before(h, nearest))
            nearest = h;
        found = true;
        // Bullet passes on only hits nearer than this: let those at the same distance through.
        m_closestHitFraction = std::min(1.0f, std::nextafter(nearest.fraction, 2.0f));
        return m_closestHitFraction;
    }
};

// Gathers the colliders that touch the probe. An empty out span selects the vector, so a caller
// with a zero-sized buffer must return before the test.
struct QueryOverlap : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    std::uint32_t mask;
    bool triggers;
    std::vector<ColliderRec*> hits;
    // When set, hits go here instead (at most cap of them, each once): no allocation.
    std::span<Collider*> out;
    std::size_t outCount = 0;

    QueryOverlap(const btCollisionObject* s, std::uint32_t m, bool t) : self(s), mask(m), triggers(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ProxyPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers,
                           self);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() >= 0)
            return 0;  // near misses are reported too; only overlaps count
        // The probe can be on either side of the pair. The outermost wrapper of w0 tells which
        // side it is on, and the collider is looked up from the other.
        const btCollisionObjectWrapper* top = w0;
        while (top->m_parent)
            top = top->m_parent;
        ColliderRec* r = ColliderOfWrapper(top->getCollisionObject() == self ? w1 : w0);
        if (!ColliderPasses(r, mask, triggers))
            return 0;
        if (!out.empty()) {
            auto kept = out.first(outCount);
            // Two shapes can touch at several points, so the filled part is searched first. Once
            // the span is full further colliders are dropped, and which ones stay depends on the
            // order of Bullet's reports.
            if (outCount < out.size() && std::find(kept.begin(), kept.end(), r->collider) == kept.end())
                out[outCount++] = r->collider;
            return 0;
        }
        if (std::find(hits.begin(), hits.end(), r) == hits.end())
            hits.push_back(r);
        return 0;
    }
};

// Orders by record id, not by address, so that the result can be repeated. The caller's list is
// sorted in place.
std::vector<Collider*> Sorted(std::vector<ColliderRec*>& recs) {
    std::sort(recs.begin(), recs.end(),
              [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
    std::vector<Collider*> out;
    out.reserve(recs.size());
    for (ColliderRec* r : recs)
        out.push_back(r->collider);
    return out;
}

}  // namespace

namespace physics_detail {
// The explicit choices win; UseGlobal reads the setting at each query, so a change to it acts on
// the next one.
bool WorldImpl::QueryHitsTriggers(QueryTriggerInteraction q) const {
    switch (q) {
        case QueryTriggerInteraction::Ignore:
            return false;
        case QueryTriggerInteraction::Collide:
            return true;
        case QueryTriggerInteraction::UseGlobal:
            break;
    }
    return settings.queriesHitTriggers;
}
}  // namespace physics_detail

namespace {

// The unit direction and the length of a ray; false for one that cannot hit anything.
bool RaySpan(physics_detail::WorldImpl& w, const Vec3& origin, const Vec3& direction, float maxDistance,
             Vec3& dir, float& dist) {
    float len = glm::length(direction);
    dist = maxDistance;
    // Written as negated comparisons so that NaN is refused as well as a zero direction and a zero
    // or negative range.
    if (!(len > 1e-9f) || !(dist > 0))
        return false;
    dir = direction / len;
    if (!std::isfinite(dist)) {
        // "As far as the world goes": to where the ray leaves the box around everything in it (a ray
        // straight down from a car ends a few metres below the road, not at the far end of the level).
        btVector3 lo, hi;
        w.broadphase->getBroadphaseAabb(lo, hi);
        Vec3 l = ToGlm(lo), h = ToGlm(hi);
        float exit = 1e7f;
        for (int a = 0; a < 3; ++a) {
            // Dividing by a zero component would give infinity or NaN, so a parallel axis is
            // checked by position and sets no limit on the exit.
            if (dir[a] == 0.0f) {
                if (origin[a] < l[a] || origin[a] > h[a])
                    return false;  // beside the box and parallel to it: nothing to hit
                continue;
            }
            // The larger of the two distances is where the ray leaves this pair of faces, and the
            // smallest over the axes is where it leaves the box. From y = 10 straight down through
            // a box from y = -5 to 50: t1 = 15, t2 = -40, so the exit is 15 and the ray's length
            // 16.
            float t1 = (l[a] - origin[a]) / dir[a], t2 = (h[a] - origin[a]) / dir[a];
            exit = std::min(exit, std::max(t1, t2));
        }
        if (!(exit >= 0.0f))
            return false;  // the box lies behind the ray
        // One unit is added so that a surface lying right on the box's boundary is still crossed.
        // The cap keeps the end point finite.
        dist = std::min(exit + 1.0f, 1e7f);
    }
    return true;
}

RaycastHit ToHit(const QueryRay::Hit& h, const Vec3& origin, const Vec3& dir, float dist) {
    RaycastHit r;
    // The fraction is of the segment that was cast, so dist must be the length from RaySpan, not
    // the caller's maxDistance: 0.25 of 16 is 4 units along the unit direction.
    r.distance = h.fraction * dist;
    r.point = origin + dir * r.distance;
    btVector3 n = h.normal;
    // A zero normal cannot be normalised; the hit then faces back along the ray.
    r.normal = n.length2() > 0 ? ToGlm(n.normalized()) : -dir;
    r.collider = h.r->collider;
    return r;
}

bool RunRayNearest(physics_detail::WorldImpl& w, const Vec3& origin, const Vec3& direction, float maxDistance,
                   LayerMask mask, QueryTriggerInteraction triggers, RaycastHit* hit,
                   const Transform* ignore) {
    Vec3 dir;
    float dist;
    if (!RaySpan(w, origin, direction, maxDistance, dir, dist))
        return false;
    QueryRay cb(mask.value, w.QueryHitsTriggers(triggers), false);
    cb.ignore = ignore;
    physics_detail::CastRay(w, ToBt(origin), ToBt(origin + dir * dist), cb);
    if (cb.found && hit)
        *hit = ToHit(cb.nearest, origin, dir, dist);
    return cb.found;
}

std::vector<RaycastHit> RunRayAll(physics_detail::WorldImpl& w, const Vec3& origin, const Vec3& direction,
                                  float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    Vec3 dir;
    float dist;
    if (!RaySpan(w, origin, direction, maxDistance, dir, dist))
        return out;
    QueryRay cb(mask.value, w.QueryHitsTriggers(triggers), true);
    physics_detail::CastRay(w, ToBt(origin), ToBt(origin + dir * dist), cb);
    std::stable_sort(cb.hits.begin(), cb.hits.end(), [](const QueryRay::Hit& a, const QueryRay::Hit& b) {
        return a.fraction < b.fraction || (a.fraction == b.fraction && a.r->id < b.r->id);
    });
    std::vector<const ColliderRec*> seen;
    for (const auto& h : cb.hits) {
        if (std::find(seen.begin(), seen.end(), h.r) != seen.end())
            continue;  // nearest hit per collider
        seen.push_back(h.r);
        out.push_back(ToHit(h, origin, dir, dist));
    }
    return out;
}

int RunRayKept(physics_detail::WorldImpl& w, const Vec3& origin, const Vec3& direction, float maxDistance,
               LayerMask mask, QueryTriggerInteraction triggers, std::span<RaycastHit> results) {
    Vec3 dir;
    float dist;
    if (results.empty() || !RaySpan(w, origin, direction, maxDistance, dir, dist))
        return 0;
    QueryRay cb(mask.value, w.QueryHitsTriggers(triggers), true);
    cb.keepCap = std::min(results.size(), cb.kept.size());
    physics_detail::CastRay(w, ToBt(origin), ToBt(origin + dir * dist), cb);
    for (std::size_t i = 0; i < cb.keptCount; ++i)
        results[i] = ToHit(cb.kept[i], origin, dir, dist);
    return static_cast<int>(cb.keptCount);
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers, const Transform* ignore) {
    return RunRayNearest(*impl_, origin, direction, maxDistance, mask, triggers, hit, ignore);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggerInteraction triggers) {
    return RunRayAll(*impl_, origin, direction, maxDistance, mask, triggers);
}

int PhysicsWorld::RaycastNonAlloc(const Vec3& origin, const Vec3& direction, std::span<RaycastHit> results,
                                  float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    return RunRayKept(*impl_, origin, direction, maxDistance, mask, triggers, results);
}

namespace {
// Every collider the probe shape overlaps at the pose. With room given, they are written there (at most
// its size, in instance order: no allocation) and counted; otherwise they come back in collider order.
std::size_t Overlap(physics_detail::WorldImpl& impl, const btCollisionShape& shape, const btTransform& pose,
                    LayerMask mask, QueryTriggerInteraction triggers, std::span<Collider*> room,
                    std::vector<Collider*>* all) {
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btCollisionShape*>(&shape));
    probe.setWorldTransform(pose);
    QueryOverlap cb(&probe, mask.value, impl.QueryHitsTriggers(triggers));
    cb.out = room;
    impl.world->contactTest(&probe, cb);
    if (all) {
        *all = Sorted(cb.hits);
        return all->size();
    }
    std::size_t n = cb.outCount;
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = i; j > 0 && room[j]->InstanceId() < room[j - 1]->InstanceId(); --j)
            std::swap(room[j], room[j - 1]);
    }
    return n;
}

// The query box: Bullet's margin kept inside thin boxes.
btBoxShape QueryBox(const Vec3& h) {
    btBoxShape shape(ToBt(h));
    shape.setMargin(std::min({0.04f, h.x * 0.5f, h.y * 0.5f, h.z * 0.5f}));
    return shape;
}

btTransform At(const Vec3& center, const Quat& orientation = Quat(1, 0, 0, 0)) {
    return btTransform(ToBt(glm::normalize(orientation)), ToBt(center));
}
}  // namespace

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> hits;
    if (radius > 0)
        Overlap(*impl_, btSphereShape(radius), At(center), mask, triggers, {}, &hits);
    return hits;
}

int PhysicsWorld::OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                        LayerMask mask, QueryTriggerInteraction triggers) {
    if (!(radius > 0) || results.empty())
        return 0;
    return static_cast<int>(
        Overlap(*impl_, btSphereShape(radius), At(center), mask, triggers, results, nullptr));
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                                const Quat& orientation, LayerMask mask,
                                                QueryTriggerInteraction triggers) {
    std::vector<Collider*> hits;
    Vec3 h = glm::abs(halfExtents);
    if (h.x > 0 && h.y > 0 && h.z > 0)
        Overlap(*impl_, QueryBox(h), At(center, orientation), mask, triggers, {}, &hits);
    return hits;
}

int PhysicsWorld::OverlapBoxNonAlloc(const Vec3& center, const Vec3& halfExtents,
                                     std::span<Collider*> results, const Quat& orientation, LayerMask mask,
                                     QueryTriggerInteraction triggers) {
    Vec3 h = glm::abs(halfExtents);
    if (!(h.x > 0 && h.y > 0 && h.z > 0) || results.empty())
        return 0;
    return static_cast<int>(
        Overlap(*impl_, QueryBox(h), At(center, orientation), mask, triggers, results, nullptr));
}

// ---------------------------------------------------------------- static front

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    // The null hit asks for a yes or no, which spares the work of ToHit.
    return PhysicsWorld::Active().Raycast(origin, direction, nullptr, maxDistance, mask, triggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().Raycast(origin, direction, &hit, maxDistance, mask, triggers);
}

bool Physics::RaycastIgnoring(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                              const Transform& ignore, float maxDistance, LayerMask mask,
                              QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().Raycast(origin, direction, &hit, maxDistance, mask, triggers, &ignore);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            LayerMask mask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().RaycastAll(origin, direction, maxDistance, mask, triggers);
}

int Physics::RaycastNonAlloc(const Vec3& origin, const Vec3& direction, std::span<RaycastHit> results,
                             float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().RaycastNonAlloc(origin, direction, results, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().OverlapSphere(center, radius, mask, triggers);
}

std::vector<Collider*> Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                           const Quat& orientation, LayerMask mask,
                                           QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().OverlapBox(center, halfExtents, orientation, mask, triggers);
}

int Physics::OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                   LayerMask mask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().OverlapSphereNonAlloc(center, radius, results, mask, triggers);
}

bool Physics::CheckSphere(const Vec3& center, float radius, LayerMask mask,
                          QueryTriggerInteraction triggers) {
    // A single slot is enough to tell whether anything overlaps; further colliders are dropped by
    // the callback, and nothing is allocated for the list.
    Collider* any[1];
    return OverlapSphereNonAlloc(center, radius, any, mask, triggers) > 0;
}

int Physics::OverlapBoxNonAlloc(const Vec3& center, const Vec3& halfExtents, std::span<Collider*> results,
                                const Quat& orientation, LayerMask mask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().OverlapBoxNonAlloc(center, halfExtents, results, orientation, mask,
                                                     triggers);
}

bool Physics::CheckBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation, LayerMask mask,
                       QueryTriggerInteraction triggers) {
    Collider* any[1];
    return OverlapBoxNonAlloc(center, halfExtents, any, orientation, mask, triggers) > 0;
}

void Physics::SyncTransforms() {
    PhysicsWorld::Active().SyncTransforms();
}

}  // namespace engine
