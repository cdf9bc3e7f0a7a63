// Internal to the physics module: the records that tie components to Bullet objects and the world
// that steps them. Only the module's .cpp files include this (it pulls in Bullet).
#pragma once

#include "engine/physics/Joint.h"
#include "engine/physics/MassProperties.h"
#include "engine/physics/Physics.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat ToGlm(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// Tags in btCollisionObject::userIndex telling what userPointer holds.
constexpr int kBodyTag = 1;
constexpr int kColliderTag = 2;

// The local values of a Transform and its ancestors (up to, not including, `stop`), to notice
// cheaply whether game code moved anything since the values were taken.
class ChainStamp {
  public:
    void Take(const Transform& leaf, const Transform* stop = nullptr);
    bool Same(const Transform& leaf, const Transform* stop = nullptr) const {
        std::size_t i = 0, n = links_.size();
        for (const Transform* t = &leaf; t != stop && t; t = t->parent(), ++i) {
            if (i >= n)
                return false;
            const Link& l = links_[i];
            if (l.t != t || l.p != t->localPosition() || l.r != t->localRotation() ||
                l.s != t->localScale()) {
                return false;
            }
        }
        return i == n;
    }
    void Clear() { links_.clear(); }
    void Reserve(std::size_t n) { links_.reserve(n); }

  private:
    struct Link {
        const Transform* t;
        Vec3 p;
        Quat r;
        Vec3 s;
    };
    std::vector<Link> links_;
};

struct BodyRec;
struct ColliderRec;
struct WorldImpl;

// Static colliders that may move: each one's Transform and every Transform above it carries a watch
// with the local values (and layer) last seen; a watched Transform that changes marks its watch, and
// each step looks only at the marked ones and re-places only the statics that moved.
struct StaticWatch : TransformWatch {
    const WorldImpl* world = nullptr;  // the world it serves while in use (null while spare)
    bool stale = false;                // let go of while its Transform may be gone: never reused
    const Transform* t = nullptr;
    const Transform* parent = nullptr;
    Vec3 p{0.0f};
    Quat r{1, 0, 0, 0};
    Vec3 s{1.0f};
    int layer = 0;
    int users = 0;              // statics at or below this Transform
    StaticWatch* up = nullptr;  // the watch of the parent
    // Watches of Transforms right below (linked through their prevBelow / nextBelow), and statics on
    // this very Transform (linked through ColliderRec's prevOwn / nextOwn): links, so that a watch
    // holds no list of its own to grow.
    StaticWatch* firstBelow = nullptr;
    StaticWatch* prevBelow = nullptr;
    StaticWatch* nextBelow = nullptr;
    ColliderRec* firstOwn = nullptr;
};

struct ColliderRec {
    Collider* collider = nullptr;
    const Transform* tf = nullptr;  // the collider's object, cached for the per-step checks
    const GameObject* go = nullptr;
    std::uint64_t id = 0;
    ShapeKind kind = ShapeKind::Box;
    bool trigger = false;
    int layer = 0;
    BodyRec* body = nullptr;  // attached body, if any
    bool ignored = false;     // a shape the body cannot use (mesh on a dynamic body)

    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btTriangleInfoMap> edges;  // for smooth contacts across a mesh's inner edges
    // Own Bullet object: a static collider or a trigger (ghost). Compound children have none.
    std::unique_ptr<btCollisionObject> object;
    int childIndex = -1;

    // Pose relative to the body's centre-of-mass frame (children and attached triggers).
    btTransform localInBody = btTransform::getIdentity();
    ChainStamp stamp;
    Vec3 scale{1.0f};  // lossy scale the static shape was built at
    // A static's watch (on its Transform), its place in registration order, and the last round it
    // was queued in to be placed again.
    StaticWatch* watch = nullptr;
    ColliderRec* prevOwn = nullptr;  // the other statics on the watch's Transform
    ColliderRec* nextOwn = nullptr;
    bool relink = false;
    // Trigger volumes: their place in the order they came in, and whether they are listed among
    // those Bullet found touching something.
    std::uint64_t triggerOrder = 0;
    bool touching = false;  // a Transform on its chain has a new parent: the chain is watched anew
    std::uint64_t staticOrder = 0;
    std::uint64_t placeRound = 0;

    // Surface, from the material when the collider was attached or its material changed.
    float friction = 0.6f;
    float bounciness = 0.0f;
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

    // Mass share data of solid children (body-object frame, world units).
    float volume = 0.0f;
    Vec3 centroid{0.0f};
    Vec3 inertiaPerMass{0.0f};  // principal values in the shape's own frame
    Quat shapeRotation{1, 0, 0, 0};

    WheelCollider* wheel() const {
        return kind == ShapeKind::Wheel ? static_cast<WheelCollider*>(collider) : nullptr;
    }
    // Back to a fresh record for another collider, keeping the room of its lists.
    void Reuse() {
        ChainStamp keep = std::move(stamp);
        *this = ColliderRec{};
        stamp = std::move(keep);
        stamp.Clear();
    }
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    std::uint64_t id = 0;
    int depth = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderRec*> solids;    // compound children, in child index order
    std::vector<ColliderRec*> triggers;  // trigger colliders that follow the body
    std::vector<ColliderRec*> wheels;
    Vec3 com{0.0f};  // centre of mass in the object's frame (world units, unscaled)
    Vec3 inertiaPerMass{0.1f};
    std::uint32_t layers = 0;  // union of the layers of its colliders
    bool kinematic = false;
    bool inWorld = false;
    ChainStamp stamp;
    Vec3 scale{1.0f};  // lossy scale of the body object when its shapes were built
    btVector3 preVelocity{0, 0, 0};
    btVector3 preAngularVelocity{0, 0, 0};
    // Back to a fresh record for another body, keeping the room of its lists.
    void Reuse() {
        std::vector<ColliderRec*> s = std::move(solids), t = std::move(triggers), w = std::move(wheels);
        ChainStamp keep = std::move(stamp);
        *this = BodyRec{};
        s.clear();
        t.clear();
        w.clear();
        solids = std::move(s);
        triggers = std::move(t);
        wheels = std::move(w);
        stamp = std::move(keep);
        stamp.Clear();
    }
};

// A joint's Bullet constraint and the bodies it holds (Joint.cpp). The frames are the joint's frame in
// each body object's unscaled frame, so that a body rebuilt with another centre of mass keeps them.
struct JointRec {
    Joint* joint = nullptr;
    BodyRec* a = nullptr;  // the body on the joint's object
    BodyRec* b = nullptr;  // the connected body; null when joined to the world
    std::unique_ptr<btTypedConstraint> constraint;
    btTransform frameA = btTransform::getIdentity();
    btTransform frameB = btTransform::getIdentity();
    bool warned = false;  // the joint's object has no body: said once
};

// One wheel's state within a physics step: what its ray found and the impulses it may still give.
struct WheelWork {
    WheelCollider* w = nullptr;
    bool grounded = false;
    btVector3 point, normal, rel, up, fwd, side;
    btRigidBody* ground = nullptr;
    float radius = 0, travel = 0, inertia = 1;
    float fromMount = 0, compression = 0;  // ground distance from the mount; suspension compression
    float load = 0;
    float lambda = 0;
    float capF = 0, capS = 0, accF = 0, accS = 0;
    float denomF = 0, denomS = 0;
};

// One contact between two colliders, from a's side (contacts carry a's normal).
struct PairState {
    Collider* a = nullptr;
    Collider* b = nullptr;
    std::uint64_t idA = 0, idB = 0;
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0.0f};  // b relative to a
};

enum class EventKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionStay, CollisionExit };

struct ContactEvent {
    EventKind kind;
    PairState pair;
    Ref<Collider> refA, refB;
    Ref<Rigidbody> bodyA, bodyB;
};

struct PairKey {
    std::uint64_t a, b;
    bool operator==(const PairKey&) const = default;
};

// Open-addressing map from keys to small values that allocates nothing once warm; cleared each
// step in constant time (by generation).
template <class K, class V, class Hash>
class FlatMap {
  public:
    void Clear() {
        count_ = 0;
        if (++gen_ == 0) {
            for (Slot& s : slots_)
                s.gen = 0;
            gen_ = 1;
        }
    }
    const V* Find(const K& k) const {
        if (slots_.empty())
            return nullptr;
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash()(k) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.gen != gen_)
                return nullptr;
            if (s.key == k)
                return &s.value;
        }
    }
    void Insert(const K& k, const V& v) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        std::size_t mask = slots_.size() - 1;
        std::size_t i = Hash()(k) & mask;
        while (slots_[i].gen == gen_ && !(slots_[i].key == k))
            i = (i + 1) & mask;
        if (slots_[i].gen != gen_)
            ++count_;
        slots_[i] = Slot{k, v, gen_};
    }

    // Room for n entries without growing.
    void Reserve(std::size_t n) {
        while (slots_.size() < n * 2)
            Grow();
    }

  private:
    struct Slot {
        K key{};
        V value{};
        std::uint32_t gen = 0;
    };
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        std::uint32_t oldGen = gen_;
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        gen_ = 1;
        count_ = 0;
        for (const Slot& s : old) {
            if (s.gen == oldGen)
                Insert(s.key, s.value);
        }
    }
    std::vector<Slot> slots_;
    std::uint32_t gen_ = 1;
    std::size_t count_ = 0;
};

struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
        std::uint64_t h = k.a * 0x9E3779B97F4A7C15ull ^ (k.b + 0x632BE59BD9B4E019ull + (k.a << 6));
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};
struct PointerHash {
    std::size_t operator()(const void* p) const {
        auto v = reinterpret_cast<std::uintptr_t>(p);
        return static_cast<std::size_t>((v >> 4) * 0x9E3779B97F4A7C15ull >> 16);
    }
};

// Contacts of one kind (triggers or collisions) for one step. Entries past `count` are kept (with
// their contact lists' storage) for reuse.
struct PairTable {
    std::vector<PairState> pairs;
    std::size_t count = 0;
    FlatMap<PairKey, std::uint32_t, PairKeyHash> index;
    PairState& Touch(Collider* a, std::uint64_t idA, Collider* b, std::uint64_t idB, bool* created);
    const PairState* Find(const PairKey& k) const;
    PairState* begin() { return pairs.data(); }
    PairState* end() { return pairs.data() + count; }
    void Clear() {
        count = 0;
        index.Clear();
    }
    // Room for n pairs (each with a few contact points) before anything grows.
    void Reserve(std::size_t n) {
        while (pairs.size() < n)
            pairs.emplace_back().contacts.reserve(4);
        index.Reserve(n);
    }
    // Drops the pairs of collider c.
    void Remove(const Collider* c);
    void Rebuild();
};

class Dispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Trigger volumes are tested by the world itself after each step; the solver never sees them.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (a->getInternalType() == btCollisionObject::CO_GHOST_OBJECT ||
            b->getInternalType() == btCollisionObject::CO_GHOST_OBJECT) {
            return false;
        }
        return btCollisionDispatcher::needsCollision(a, b);
    }
    // After the narrow phase, the contact manifolds are put in the order of the colliders' ids, so
    // that the solver and the contact events see them in the same order however Bullet's broadphase
    // happened to find the pairs (its order changes as colliders come and go).
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    void Reserve(int manifolds) { m_manifoldsPtr.reserve(manifolds); }
};

// The solver, with room in its per-step pools made at load.
class Solver : public btSequentialImpulseConstraintSolver {
  public:
    void Reserve(int bodies, int contacts, int joints) {
        m_tmpSolverBodyPool.reserve(bodies + 1);  // and the fixed body
        m_tmpSolverContactConstraintPool.reserve(contacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(contacts);
        m_tmpSolverNonContactConstraintPool.reserve(joints * 6);
        m_tmpConstraintSizesPool.reserve(joints);
        m_orderTmpConstraintPool.reserve(contacts);
        m_orderFrictionConstraintPool.reserve(contacts);
        m_orderNonContactConstraintPool.reserve(joints * 6);
    }
};

// The dynamics world, with room in its constraint lists made at load.
class DynamicsWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void Reserve(int objects, int joints) {
        m_collisionObjects.reserve(objects);
        m_nonStaticRigidBodies.reserve(objects);
        m_constraints.reserve(joints);
        m_sortedConstraints.reserve(joints);
    }
};

class PairFilter;
class TriggerPairs;

// What a scene holds, inactive objects included: what its world makes room for at load.
struct SceneContent {
    std::size_t colliders = 0, bodies = 0, objects = 0;
};

struct WorldImpl {
    WorldImpl(PhysicsWorld& owner, const SceneContent& content);
    ~WorldImpl();

    PhysicsWorld& owner;
    Scene& scene;
    const PhysicsSettings::Values& settings;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<Solver> solver;
    std::unique_ptr<DynamicsWorld> world;
    std::unique_ptr<TriggerPairs> ghostCallback;
    std::unique_ptr<PairFilter> filter;

    std::vector<std::unique_ptr<BodyRec>> bodies;  // parents before children
    std::vector<std::unique_ptr<ColliderRec>> colliders;
    // Records of bodies and colliders that left, kept for the next ones to come (with the room of
    // their lists), so that components coming and going in play allocate nothing.
    std::vector<std::unique_ptr<BodyRec>> spareBodies;
    std::vector<std::unique_ptr<ColliderRec>> spareColliders;
    std::unique_ptr<ColliderRec> NewColliderRec();
    std::unique_ptr<BodyRec> NewBodyRec();
    // Room for `colliders` colliders and `bodies` bodies at once, made before play needs it: spare
    // records and the room of every list that grows with them, Bullet's blocks included. Made at
    // load from what the scene holds (inactive objects too), and again, in one step for the rest of
    // the level, should play ever go past it.
    void Prepare(std::size_t colliders, std::size_t bodies, std::size_t objects);
    std::size_t preparedColliders = 0, preparedBodies = 0, preparedObjects = 0;
    // Bullet's blocks for `colliders` colliders and `bodies` bodies more than are in the world now
    // (their shapes, objects, broadphase entries, contact algorithms and manifolds).
    void RoomInBullet(std::size_t colliders, std::size_t bodies);
    void RoomForPairLists(std::size_t bodies);
    // Scratch lists of AddBody and RemoveBody, used as stacks (each call works above its caller's).
    std::vector<ColliderRec*> claimScratch;
    std::vector<ColliderRec*> orphanScratch;
    std::vector<ColliderRec*> statics;   // own Bullet objects not attached to a body
    std::vector<ColliderRec*> triggers;  // every trigger collider
    // The trigger volumes Bullet paired with something since they were last found alone (its pair
    // cache tells as pairs form), so a step tests those rather than every volume.
    std::vector<ColliderRec*> touchingTriggers;
    std::uint64_t nextTriggerOrder = 0;
    void AddTrigger(ColliderRec& r);

    // The watches of static colliders' Transforms (see StaticWatch), found through the Transform's
    // own watch pointer. Every watch made is kept in the store: those let go of wait in spareWatches
    // for the next Transform, and those let go of while their Transforms may already be gone (a
    // scene freed whole) are kept, untouched, until the world goes.
    std::vector<std::unique_ptr<StaticWatch[]>> watchStore;  // made in blocks
    std::vector<std::size_t> watchBlockSizes;
    std::vector<StaticWatch*> spareWatches;
    std::size_t watchCount = 0;  // made so far
    void MakeWatches(std::size_t n);
    std::size_t liveWatches = 0;
    std::vector<TransformWatch*> markedWatches;  // room for every watch, so marking never allocates
    std::vector<ColliderRec*> staticsToPlace;    // this step's moved statics, in registration order
    std::vector<ColliderRec*> staticsToRedo;
    std::vector<StaticWatch*> watchStack;
    StaticWatch* WatchOf(Transform& t);  // the Transform's watch, taken from the spares when new
    void FreeWatch(StaticWatch& w);
    std::uint64_t nextStaticOrder = 0;
    std::uint64_t placeRound = 0;
    bool silentRemoval = false;
    void Watch(ColliderRec& r);
    void Unwatch(ColliderRec& r);
    void SyncStatics();

    std::uint64_t settingsVersion = 0;
    std::uint64_t steps = 0;

    PairTable triggerPairs, collisionPairs;
    PairTable scratchTriggers, scratchCollisions;
    // Events of the step; slots past eventCount are kept for their room.
    std::vector<ContactEvent> events;
    std::size_t eventCount = 0;
    ContactEvent delivering;                      // the event being delivered, copied out of the list
    std::vector<Ref<Behaviour>> listenerScratch;  // who hears the event being delivered
    Collision collisionScratch;                   // what they are told
    std::vector<ColliderRec*> triggerHits;        // a trigger's overlaps being confirmed
    bool dispatching = false;
    void AddEvent(EventKind kind, const PairState& p, bool withContacts);
    std::size_t contactRoom = 0;  // pairs the tables and the event list have room for
    std::size_t bulletRoom = 0;   // colliders Bullet's blocks were last reserved for
    void RoomForContacts(std::size_t colliderCount);

    // Registration.
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool notify);
    void ColliderChanged(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    // Lists in claimScratch the colliders at or below t that belong to b now but are not in it yet.
    void ClaimBelow(const Transform& t, const BodyRec& b);
    void BodyChanged(Rigidbody& rb);

    void Attach(ColliderRec& r);
    void Detach(ColliderRec& r);
    BodyRec* FindBody(const Collider& c) const;
    // Builds a body's shapes and mass anew (World.cpp): out of the world, its solid children, mass
    // properties, the compound shape, the triggers that ride along, back into the world.
    void RebuildBody(BodyRec& b);
    void TakeBodyOut(BodyRec& b);
    void BuildSolidChildren(BodyRec& b);  // into bodyChildren
    void BuildCompound(BodyRec& b);
    void BuildRidingTriggers(BodyRec& b);
    void PutBodyIn(BodyRec& b, const btVector3& velocity, const btVector3& angularVelocity);
    std::vector<ColliderRec*> bodyChildren;  // the solid children with a shape, of the body being built
    std::vector<MassPart> massParts;
    void ApplyBodyProps(BodyRec& b);
    void AddStatic(ColliderRec& r);
    void RemoveStatic(ColliderRec& r);
    // Takes every static object, trigger and body out of the Bullet world (the records stay).
    void RemoveAllFromWorld();
    void ReaddAll();
    void RefreshSettings();
    void ReadMaterial(ColliderRec& r);
    btTransform BodyTransformFromObject(const BodyRec& b) const;
    btTransform StaticTransform(const ColliderRec& r) const;
    void SortBodies();

    // The step.
    void Step(float dt);
    void SyncIn();
    // The wheels (WheelCollider.cpp), body by body: weight shares, ray probe and spin-up,
    // suspension, grip, the slip left over, brakes.
    void SimulateWheels(float dt);
    void SimulateWheelsOf(BodyRec& b, float dt);
    void ShareWeight(const BodyRec& b);
    bool ProbeWheel(const BodyRec& b, WheelWork& k, float dt);  // true when the wheel is on the ground
    void Suspend(const BodyRec& b, WheelWork& k, float share, float dt);
    void Grip(btRigidBody& body);
    void RecordSlip(const btRigidBody& body, bool dynamic);
    void ApplyBrakes(float dt);
    std::vector<WheelWork> wheelWork;  // reused from body to body and step to step
    std::vector<Vec3> wheelMounts;
    std::vector<float> wheelShares;
    // Room in the three lists above for the wheels of `b`, taken when a wheel joins a body so that
    // stepping the wheels allocates nothing.
    void ReserveWheelWork(const BodyRec& b);
    void SyncOut();
    void UpdateAttachedTriggers(BodyRec& b);
    void DetectContacts();
    void DetectTriggers(PairTable& now);
    void DetectCollisions(PairTable& now);
    void Diff(PairTable& before, PairTable& now, bool triggerKind);
    bool Heard(const PairState& p);
    FlatMap<const GameObject*, bool, PointerHash> listenerMemo;  // this step's answers of Heard
    void Dispatch();
    void Deliver(const ContactEvent& e);
    void SendExits(ColliderRec& r);

    // Queries.
    bool QueryHitsTriggers(QueryTriggerInteraction q) const;

    // Joints (Joint.cpp): a constraint is made once both bodies are in the world, its frames follow a
    // rebuilt body, it goes before either body leaves, and a broken one is taken out after the step.
    std::vector<std::unique_ptr<JointRec>> joints;
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    void SyncJoints(float dt);
    void CheckJoints();
    void DropJointsOf(const BodyRec& b);
    void ReframeJointsOf(const BodyRec& b);
    void DropAllJoints();
};

// Which collider a part of a Bullet object is: the object itself, or a compound body's child.
ColliderRec* ColliderOf(const btCollisionObject* o, int childIndex);
ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w);

}  // namespace engine::physics_detail
