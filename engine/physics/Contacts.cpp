// Contacts of a step: trigger overlaps (confirmed by a pair test, penetrating only) and solid
// contacts (from the solver's manifolds), compared with the previous step into enter, stay and
// exit events, then delivered to the behaviours of both sides once the step is over.
#include "engine/core/Log.h"
#include "engine/physics/detail/World.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

namespace engine {

Transform* Collision::transform() const {
    return gameObject ? &gameObject->transform() : nullptr;
}

namespace physics_detail {

namespace {

// A manifold point counts while the shapes are within this distance, or while the solver pushes.
constexpr float kContactSlop = 0.01f;

const btCollisionObject* TopObject(const btCollisionObjectWrapper* w) {
    while (w->m_parent)
        w = w->m_parent;
    return w->getCollisionObject();
}

struct TriggerTest : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<ColliderRec*> hits;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bounding-box candidates and near misses are not overlaps.
        if (cp.getDistance() >= 0)
            return 0;
        const btCollisionObjectWrapper* other = TopObject(w0) == self ? w1 : w0;
        ColliderRec* r = ColliderOfWrapper(other);
        if (r && std::find(hits.begin(), hits.end(), r) == hits.end())
            hits.push_back(r);
        return 0;
    }
};

// Whether two convex shapes overlap (not merely touch): the distance between their cores against
// their margins. 1 overlap, 0 apart, -1 undecided (the caller falls back to a full pair test).
int ConvexOverlap(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
                  const btTransform& tb) {
    if (!a->isConvex() || !b->isConvex())
        return -1;
    auto* ca = static_cast<const btConvexShape*>(a);
    auto* cb = static_cast<const btConvexShape*>(b);
    btGjkEpaSolver2::sResults res;
    if (btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), res)) {
        return res.distance < ca->getMargin() + cb->getMargin() ? 1 : 0;
    }
    return res.status == btGjkEpaSolver2::sResults::Penetrating ? 1 : -1;
}

bool AabbsOverlap(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
                  const btTransform& tb) {
    btVector3 alo, ahi, blo, bhi;
    a->getAabb(ta, alo, ahi);
    b->getAabb(tb, blo, bhi);
    return TestAabbAgainstAabb2(alo, ahi, blo, bhi);
}

bool Gone(const ColliderRec* r) {
    return r->collider->IsDestroying() || r->collider->gameObject()->IsDestroying();
}

btVector3 PointVelocity(const BodyRec* b, const btVector3& p) {
    if (!b)
        return btVector3(0, 0, 0);
    if (b->kinematic)
        return b->body->getVelocityInLocalPoint(p - b->body->getCenterOfMassPosition());
    return b->preVelocity + b->preAngularVelocity.cross(p - b->body->getCenterOfMassPosition());
}

}  // namespace

// The next event slot, reused with the room its contact list already has.
void WorldImpl::AddEvent(EventKind kind, const PairState& p, bool withContacts) {
    if (eventCount == events.size())
        events.emplace_back();
    ContactEvent& e = events[eventCount++];
    e.kind = kind;
    e.pair.a = p.a;
    e.pair.b = p.b;
    e.pair.idA = p.idA;
    e.pair.idB = p.idB;
    e.pair.relativeVelocity = p.relativeVelocity;
    e.pair.contacts.clear();
    if (withContacts)
        e.pair.contacts.assign(p.contacts.begin(), p.contacts.end());
    e.refA = Ref<Collider>(p.a);
    e.refB = Ref<Collider>(p.b);
    e.bodyA = {};
    e.bodyB = {};
    if (p.a->PhysicsRecord() && p.a->PhysicsRecord()->body)
        e.bodyA = Ref<Rigidbody>(p.a->PhysicsRecord()->body->rb);
    if (p.b->PhysicsRecord() && p.b->PhysicsRecord()->body)
        e.bodyB = Ref<Rigidbody>(p.b->PhysicsRecord()->body->rb);
}

void WorldImpl::DetectTriggers(PairTable& now) {
    TriggerTest test;
    test.hits.swap(triggerHits);  // the room of the last step
    // Volumes that Bullet found alone leave the list (a new pair lists them again); the rest are
    // tested in the order the volumes came in, as a walk over all of them would.
    std::erase_if(touchingTriggers, [](ColliderRec* t) {
        bool keep = t->object && t->trigger &&
                    static_cast<btGhostObject*>(t->object.get())->getNumOverlappingObjects() > 0;
        t->touching = keep;
        return !keep;
    });
    std::sort(touchingTriggers.begin(), touchingTriggers.end(),
              [](const ColliderRec* a, const ColliderRec* b) { return a->triggerOrder < b->triggerOrder; });
    for (ColliderRec* t : touchingTriggers) {
        if (Gone(t))
            continue;
        auto* ghost = static_cast<btGhostObject*>(t->object.get());
        for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
            btCollisionObject* o = ghost->getOverlappingObject(i);
            // Two volumes see each other; the one with the lower id tests the pair.
            if (o->getInternalType() == btCollisionObject::CO_GHOST_OBJECT &&
                o->getUserIndex() == kColliderTag &&
                static_cast<ColliderRec*>(o->getUserPointer())->id < t->id) {
                continue;
            }
            test.hits.clear();
            test.self = ghost;
            // Convex against convex (children of a body one by one) by distance alone; anything
            // with a mesh through the full pair test.
            const btCollisionShape* gs = ghost->getCollisionShape();
            const btTransform& gt = ghost->getWorldTransform();
            bool full = false;
            if (o->getUserIndex() == kBodyTag) {
                auto* b = static_cast<BodyRec*>(o->getUserPointer());
                const btCompoundShape* cs = b->compound.get();
                for (int c = 0; c < cs->getNumChildShapes() && !full; ++c) {
                    const btCollisionShape* child = cs->getChildShape(c);
                    auto* r = static_cast<ColliderRec*>(child->getUserPointer());
                    if (!r || !((settings.CollisionMask(t->layer) >> r->layer) & 1u))
                        continue;
                    btTransform ct = o->getWorldTransform() * cs->getChildTransform(c);
                    if (!AabbsOverlap(gs, gt, child, ct))
                        continue;
                    int overlap = ConvexOverlap(gs, gt, child, ct);
                    if (overlap < 0)
                        full = true;
                    if (overlap > 0)
                        test.hits.push_back(r);
                }
            } else {
                int overlap = ConvexOverlap(gs, gt, o->getCollisionShape(), o->getWorldTransform());
                if (overlap < 0)
                    full = true;
                if (overlap > 0)
                    test.hits.push_back(static_cast<ColliderRec*>(o->getUserPointer()));
            }
            if (full) {
                test.hits.clear();
                world->contactPairTest(ghost, o, test);
            }
            for (ColliderRec* r : test.hits) {
                if (r == t || (r->body && r->body == t->body) || Gone(r))
                    continue;
                bool created = false;
                now.Touch(t->collider, t->id, r->collider, r->id, &created);
            }
        }
    }
    test.hits.swap(triggerHits);
}

void WorldImpl::DetectCollisions(PairTable& now) {
    int n = dispatcher->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int np = m->getNumContacts();
        if (np == 0)
            continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < np; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kContactSlop && pt.getAppliedImpulse() <= 0)
                continue;
            ColliderRec* r0 = ColliderOf(o0, pt.m_index0);
            ColliderRec* r1 = ColliderOf(o1, pt.m_index1);
            if (!r0 || !r1 || r0->trigger || r1->trigger || Gone(r0) || Gone(r1))
                continue;
            bool created = false;
            PairState& p = now.Touch(r0->collider, r0->id, r1->collider, r1->id, &created);
            bool aIs0 = p.a == r0->collider;
            btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            // The manifold's normal lies on body 1 and points towards body 0.
            btVector3 n0 = pt.m_normalWorldOnB;
            ContactPoint c;
            c.point = ToGlm(mid);
            c.normal = ToGlm(aIs0 ? n0 : -n0);
            c.separation = pt.getDistance();
            c.thisCollider = p.a;
            c.otherCollider = p.b;
            p.contacts.push_back(c);
            if (created) {
                const ColliderRec* ra = aIs0 ? r0 : r1;
                const ColliderRec* rb = aIs0 ? r1 : r0;
                p.relativeVelocity = ToGlm(PointVelocity(rb->body, mid) - PointVelocity(ra->body, mid));
            }
        }
    }
}

bool WorldImpl::Heard(const PairState& p) {
    // Whether any behaviour would hear of this pair: on either collider's object or body object.
    auto objectHears = [this](const GameObject* o) {
        if (!o)
            return false;
        if (const bool* known = listenerMemo.Find(o))
            return *known;
        bool any = false;
        for (const auto& c : o->components()) {
            if (const Behaviour* b = c->AsBehaviour(); b && b->isActiveAndEnabled()) {
                any = true;
                break;
            }
        }
        listenerMemo.Insert(o, any);
        return any;
    };
    for (const Collider* c : {p.a, p.b}) {
        if (objectHears(c->gameObject()))
            return true;
        const ColliderRec* r = c->PhysicsRecord();
        if (r && r->body && objectHears(r->body->rb->gameObject()))
            return true;
    }
    return false;
}

void WorldImpl::Diff(PairTable& before, PairTable& now, bool triggerKind) {
    EventKind enter = triggerKind ? EventKind::TriggerEnter : EventKind::CollisionEnter;
    EventKind stay = triggerKind ? EventKind::TriggerStay : EventKind::CollisionStay;
    EventKind exit = triggerKind ? EventKind::TriggerExit : EventKind::CollisionExit;
    // Exits carry no contact points: the shapes no longer touch. Pairs nobody listens to (a car on
    // the road, say) are tracked but make no events.
    for (PairState& p : before) {
        if (!now.Find(PairKey{p.idA, p.idB}) && Heard(p))
            AddEvent(exit, p, false);
    }
    for (PairState& p : now) {
        if (Heard(p))
            AddEvent(before.Find(PairKey{p.idA, p.idB}) ? stay : enter, p, true);
    }
    std::swap(before, now);
    now.Clear();
}

void WorldImpl::DetectContacts() {
    listenerMemo.Clear();
    scratchTriggers.Clear();
    scratchCollisions.Clear();
    DetectTriggers(scratchTriggers);
    DetectCollisions(scratchCollisions);
    Diff(triggerPairs, scratchTriggers, true);
    Diff(collisionPairs, scratchCollisions, false);
}

void WorldImpl::SendExits(ColliderRec& r) {
    Collider* c = r.collider;
    for (PairTable* t : {&triggerPairs, &collisionPairs}) {
        bool trig = t == &triggerPairs;
        bool any = false;
        for (PairState& p : *t) {
            if (p.a != c && p.b != c)
                continue;
            AddEvent(trig ? EventKind::TriggerExit : EventKind::CollisionExit, p, false);
            any = true;
        }
        if (any)
            t->Remove(c);
    }
    if (!dispatching)
        Dispatch();
}

void WorldImpl::Dispatch() {
    if (dispatching)
        return;
    dispatching = true;
    // Callbacks may add events (exits of colliders they switch off); those run in this same pass.
    // Each is copied out first (into room kept from earlier steps): the list may grow meanwhile.
    for (std::size_t i = 0; i < eventCount; ++i) {
        delivering = events[i];
        Deliver(delivering);
    }
    // The slots keep their room but let go of the objects.
    for (std::size_t i = 0; i < eventCount; ++i) {
        ContactEvent& e = events[i];
        e.refA = e.refB = {};
        e.bodyA = e.bodyB = {};
    }
    delivering.refA = delivering.refB = {};
    delivering.bodyA = delivering.bodyB = {};
    eventCount = 0;
    dispatching = false;
}

namespace {

// listeners and col: room kept by the world between calls (a dispatch never runs inside another).
void SendSide(const ContactEvent& e, bool sideA, std::vector<Ref<Behaviour>>& listeners, Collision& col) {
    const Ref<Collider>& selfRef = sideA ? e.refA : e.refB;
    const Ref<Collider>& otherRef = sideA ? e.refB : e.refA;
    Collider* self = selfRef.get();
    if (!self || self->IsDestroying() || self->gameObject()->IsDestroying())
        return;
    Rigidbody* selfBody = sideA ? e.bodyA.get() : e.bodyB.get();
    GameObject* first = self->gameObject();
    GameObject* second = selfBody ? selfBody->gameObject() : nullptr;
    if (second == first)
        second = nullptr;

    // Snapshot of who hears it: behaviours added by a callback wait for the next contact.
    listeners.clear();
    for (GameObject* o : {first, second}) {
        if (!o || o->IsDestroying())
            continue;
        for (const auto& c : o->components()) {
            if (c->IsDestroying())
                continue;
            if (Behaviour* b = c->AsBehaviour())
                listeners.emplace_back(b);
        }
    }
    if (listeners.empty())
        return;

    col.collider = nullptr;
    col.rigidbody = nullptr;
    col.gameObject = nullptr;
    col.contacts.clear();
    col.relativeVelocity = Vec3(0.0f);
    bool collision = e.kind == EventKind::CollisionEnter || e.kind == EventKind::CollisionStay ||
                     e.kind == EventKind::CollisionExit;
    if (collision) {
        col.rigidbody = sideA ? e.bodyB.get() : e.bodyA.get();
        col.contacts.assign(e.pair.contacts.begin(), e.pair.contacts.end());
        col.relativeVelocity = sideA ? e.pair.relativeVelocity : -e.pair.relativeVelocity;
        if (!sideA) {
            for (ContactPoint& c : col.contacts) {
                c.normal = -c.normal;
                std::swap(c.thisCollider, c.otherCollider);
            }
        }
    }
    for (const Ref<Behaviour>& ref : listeners) {
        Behaviour* b = ref.get();
        Collider* other = otherRef.get();
        if (!other || !selfRef.get() || selfRef->IsDestroying())
            return;  // gone meanwhile
        if (!b || b->IsDestroying() || !b->isActiveAndEnabled())
            continue;
        switch (e.kind) {
            case EventKind::TriggerEnter:
                b->OnTriggerEnter(*other);
                break;
            case EventKind::TriggerStay:
                b->OnTriggerStay(*other);
                break;
            case EventKind::TriggerExit:
                b->OnTriggerExit(*other);
                break;
            default: {
                col.rigidbody = sideA ? e.bodyB.get() : e.bodyA.get();
                col.collider = other;
                col.gameObject = other->gameObject();
                if (e.kind == EventKind::CollisionEnter)
                    b->OnCollisionEnter(col);
                if (e.kind == EventKind::CollisionStay)
                    b->OnCollisionStay(col);
                if (e.kind == EventKind::CollisionExit)
                    b->OnCollisionExit(col);
                break;
            }
        }
    }
}

}  // namespace

void WorldImpl::Deliver(const ContactEvent& e) {
    Collider* a = e.refA.get();
    Collider* b = e.refB.get();
    if (!a || !b)
        return;
    bool exit = e.kind == EventKind::TriggerExit || e.kind == EventKind::CollisionExit;
    if (!exit) {
        // A collider switched off or destroyed earlier in this pass reports nothing more but its exit.
        if (!a->PhysicsRecord() || !b->PhysicsRecord() || a->IsDestroying() || b->IsDestroying())
            return;
    }
    SendSide(e, true, listenerScratch, collisionScratch);
    if (!e.refA.get() || !e.refB.get())
        return;
    SendSide(e, false, listenerScratch, collisionScratch);
}

}  // namespace physics_detail
}  // namespace engine
