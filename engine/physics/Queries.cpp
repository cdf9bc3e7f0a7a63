// Ray casts and overlap queries on a world, and the static Physics front that uses the active
// scene's world.
#include "engine/physics/detail/World.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

using physics_detail::ColliderOf;
using physics_detail::ColliderOfWrapper;
using physics_detail::ColliderRec;
using physics_detail::ToBt;
using physics_detail::ToGlm;

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

namespace {

// Queries read each collider's layer from its object as it is now (the world takes layer changes
// over at the next step); a body is looked into child by child.
bool ProxyPasses(const btCollisionObject* o, std::uint32_t mask, bool triggers,
                 const btCollisionObject* self) {
    if (o == self)
        return false;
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

bool ColliderPasses(const ColliderRec* r, std::uint32_t mask, bool triggers) {
    return r && (!r->trigger || triggers) && ((mask >> r->collider->gameObject()->layer()) & 1u) &&
           !r->collider->IsDestroying();
}

struct QueryRay : btCollisionWorld::RayResultCallback {
    std::uint32_t mask;
    bool triggers;
    bool all;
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

    static bool Before(const Hit& a, const Hit& b) {
        return a.fraction < b.fraction || (a.fraction == b.fraction && a.r->id < b.r->id);
    }
    void Keep(const Hit& h) {
        std::size_t at = 0;
        for (; at < keptCount && kept[at].r != h.r; ++at) {
        }
        if (at < keptCount) {
            if (!Before(h, kept[at]))
                return;  // this collider is already kept nearer
            for (; at + 1 < keptCount; ++at)
                kept[at] = kept[at + 1];
            --keptCount;
        }
        if (keptCount == keepCap && !Before(h, kept[keptCount - 1]))
            return;
        std::size_t i = keptCount < keepCap ? keptCount++ : keptCount - 1;
        for (; i > 0 && Before(h, kept[i - 1]); --i)
            kept[i] = kept[i - 1];
        kept[i] = h;
    }

    QueryRay(std::uint32_t m, bool t, bool a) : mask(m), triggers(t), all(a) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact distances on solids
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ProxyPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers,
                           nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
        int child = rr.m_localShapeInfo ? rr.m_localShapeInfo->m_triangleIndex : -1;
        ColliderRec* r = ColliderOf(rr.m_collisionObject, child);
        if (!ColliderPasses(r, mask, triggers))
            return m_closestHitFraction;
        btVector3 n = normalInWorldSpace
                          ? rr.m_hitNormalLocal
                          : rr.m_collisionObject->getWorldTransform().getBasis() * rr.m_hitNormalLocal;
        m_collisionObject = rr.m_collisionObject;
        if (keepCap > 0) {
            Keep({rr.m_hitFraction, r, n});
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
        const btCollisionObjectWrapper* top = w0;
        while (top->m_parent)
            top = top->m_parent;
        ColliderRec* r = ColliderOfWrapper(top->getCollisionObject() == self ? w1 : w0);
        if (!ColliderPasses(r, mask, triggers))
            return 0;
        if (!out.empty()) {
            auto kept = out.first(outCount);
            if (outCount < out.size() && std::find(kept.begin(), kept.end(), r->collider) == kept.end())
                out[outCount++] = r->collider;
            return 0;
        }
        if (std::find(hits.begin(), hits.end(), r) == hits.end())
            hits.push_back(r);
        return 0;
    }
};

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
            if (dir[a] == 0.0f) {
                if (origin[a] < l[a] || origin[a] > h[a])
                    return false;  // beside the box and parallel to it: nothing to hit
                continue;
            }
            float t1 = (l[a] - origin[a]) / dir[a], t2 = (h[a] - origin[a]) / dir[a];
            exit = std::min(exit, std::max(t1, t2));
        }
        if (!(exit >= 0.0f))
            return false;  // the box lies behind the ray
        dist = std::min(exit + 1.0f, 1e7f);
    }
    return true;
}

RaycastHit ToHit(const QueryRay::Hit& h, const Vec3& origin, const Vec3& dir, float dist) {
    RaycastHit r;
    r.distance = h.fraction * dist;
    r.point = origin + dir * r.distance;
    btVector3 n = h.normal;
    r.normal = n.length2() > 0 ? ToGlm(n.normalized()) : -dir;
    r.collider = h.r->collider;
    return r;
}

bool RunRayNearest(physics_detail::WorldImpl& w, const Vec3& origin, const Vec3& direction, float maxDistance,
                   LayerMask mask, QueryTriggerInteraction triggers, RaycastHit* hit) {
    Vec3 dir;
    float dist;
    if (!RaySpan(w, origin, direction, maxDistance, dir, dist))
        return false;
    QueryRay cb(mask.value, w.QueryHitsTriggers(triggers), false);
    w.world->rayTest(ToBt(origin), ToBt(origin + dir * dist), cb);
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
    w.world->rayTest(ToBt(origin), ToBt(origin + dir * dist), cb);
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
    w.world->rayTest(ToBt(origin), ToBt(origin + dir * dist), cb);
    for (std::size_t i = 0; i < cb.keptCount; ++i)
        results[i] = ToHit(cb.kept[i], origin, dir, dist);
    return static_cast<int>(cb.keptCount);
}

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
                           LayerMask mask, QueryTriggerInteraction triggers) {
    return RunRayNearest(*impl_, origin, direction, maxDistance, mask, triggers, hit);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggerInteraction triggers) {
    return RunRayAll(*impl_, origin, direction, maxDistance, mask, triggers);
}

int PhysicsWorld::RaycastNonAlloc(const Vec3& origin, const Vec3& direction, std::span<RaycastHit> results,
                                  float maxDistance, LayerMask mask, QueryTriggerInteraction triggers) {
    return RunRayKept(*impl_, origin, direction, maxDistance, mask, triggers, results);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                                   QueryTriggerInteraction triggers) {
    if (!(radius > 0))
        return {};
    btSphereShape shape(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QueryOverlap cb(&probe, mask.value, impl_->QueryHitsTriggers(triggers));
    impl_->world->contactTest(&probe, cb);
    return Sorted(cb.hits);
}

int PhysicsWorld::OverlapSphereNonAlloc(const Vec3& center, float radius, std::span<Collider*> results,
                                        LayerMask mask, QueryTriggerInteraction triggers) {
    if (!(radius > 0) || results.empty())
        return 0;
    btSphereShape shape(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    QueryOverlap cb(&probe, mask.value, impl_->QueryHitsTriggers(triggers));
    cb.out = results;
    impl_->world->contactTest(&probe, cb);
    // In a stable order, as OverlapSphere's.
    auto n = cb.outCount;
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = i; j > 0 && results[j]->InstanceId() < results[j - 1]->InstanceId(); --j)
            std::swap(results[j], results[j - 1]);
    }
    return static_cast<int>(n);
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                                const Quat& orientation, LayerMask mask,
                                                QueryTriggerInteraction triggers) {
    Vec3 h = glm::abs(halfExtents);
    if (!(h.x > 0 && h.y > 0 && h.z > 0))
        return {};
    btBoxShape shape(ToBt(h));
    shape.setMargin(std::min({0.04f, h.x * 0.5f, h.y * 0.5f, h.z * 0.5f}));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(ToBt(glm::normalize(orientation)), ToBt(center)));
    QueryOverlap cb(&probe, mask.value, impl_->QueryHitsTriggers(triggers));
    impl_->world->contactTest(&probe, cb);
    return Sorted(cb.hits);
}

int PhysicsWorld::OverlapBoxNonAlloc(const Vec3& center, const Vec3& halfExtents,
                                     std::span<Collider*> results, const Quat& orientation, LayerMask mask,
                                     QueryTriggerInteraction triggers) {
    Vec3 h = glm::abs(halfExtents);
    if (!(h.x > 0 && h.y > 0 && h.z > 0) || results.empty())
        return 0;
    btBoxShape shape(ToBt(h));
    shape.setMargin(std::min({0.04f, h.x * 0.5f, h.y * 0.5f, h.z * 0.5f}));
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(ToBt(glm::normalize(orientation)), ToBt(center)));
    QueryOverlap cb(&probe, mask.value, impl_->QueryHitsTriggers(triggers));
    cb.out = results;
    impl_->world->contactTest(&probe, cb);
    // In a stable order, as OverlapBox's.
    auto n = cb.outCount;
    for (std::size_t i = 1; i < n; ++i) {
        for (std::size_t j = i; j > 0 && results[j]->InstanceId() < results[j - 1]->InstanceId(); --j)
            std::swap(results[j], results[j - 1]);
    }
    return static_cast<int>(n);
}

// ---------------------------------------------------------------- static front

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().Raycast(origin, direction, nullptr, maxDistance, mask, triggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Active().Raycast(origin, direction, &hit, maxDistance, mask, triggers);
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
