// The physics world of one scene: keeps Bullet objects in line with the components (rigid bodies,
// colliders, wheels), takes over Transforms moved by game code, steps, and writes poses back.
#include "engine/physics/detail/World.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/TypeTest.h"
#include "engine/physics/BulletAllocator.h"
#include "engine/physics/MassProperties.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/detail/RayCast.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {
namespace physics_detail {

// ---------------------------------------------------------------- helpers

void ChainStamp::Take(const Transform& leaf, const Transform* stop) {
    links_.clear();
    if (links_.capacity() < 8)
        links_.reserve(8);  // the first take makes room for a deeper chain later (a car carried off)
    for (const Transform* t = &leaf; t && t != stop; t = t->parent()) {
        links_.push_back({t, t->localPosition(), t->localRotation(), t->localScale()});
    }
}

// Finds the collider behind a Bullet object. A static shape or a trigger carries its ColliderRec
// directly; a body needs the child index to pick a solid out of its compound. The result is null
// for a null object, another tag, an index out of range, or the empty placeholder child, which has
// no user pointer.
ColliderRec* ColliderOf(const btCollisionObject* o, int childIndex) {
    if (!o)
        return nullptr;
    if (o->getUserIndex() == kColliderTag)
        return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyTag) {
        auto* b = static_cast<BodyRec*>(o->getUserPointer());
        const btCompoundShape* cs = b->compound.get();
        int n = cs ? cs->getNumChildShapes() : 0;
        // With a single child the given index is ignored, so a caller that passes -1 still gets
        // that child's record; with two or more children -1 yields null.
        if (n == 1)
            childIndex = 0;
        if (childIndex >= 0 && childIndex < n) {
            return static_cast<ColliderRec*>(cs->getChildShape(childIndex)->getUserPointer());
        }
    }
    return nullptr;
}

// Bullet nests wrappers: the object at the root, then a compound's child, then perhaps one
// triangle of a mesh. The loop climbs to the root and keeps the wrapper just below it, which for a
// body is the compound's child. The innermost wrapper would not do, since it may hold a temporary
// triangle shape that carries no record.
ColliderRec* ColliderOfWrapper(const btCollisionObjectWrapper* w) {
    const btCollisionObjectWrapper* child = nullptr;
    while (w->m_parent) {
        child = w;
        w = w->m_parent;
    }
    const btCollisionObject* o = w->getCollisionObject();
    if (o->getUserIndex() == kColliderTag)
        return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyTag) {
        if (child)
            return static_cast<ColliderRec*>(child->getCollisionShape()->getUserPointer());
        // No child wrapper was seen, so the record can be named only if the compound has a single
        // child.
        return ColliderOf(o, -1);
    }
    return nullptr;
}

namespace {

// What a Bullet object stands for, for the pair filter.
struct ObjInfo {
    const BodyRec* body = nullptr;
    bool known = false;
    bool trigger = false;
    bool hasBody = false;
    bool dynamic = false;
    std::uint32_t layers = ~0u;
};

// A body answers with the union of layers gathered by RebuildBody. A trigger riding on a body is
// an object of its own: it reports its own layer, with that body as its owner. An object with
// neither tag stays unknown, and ObjectsInteract lets it meet the other side.
ObjInfo InfoOf(const btCollisionObject* o) {
    ObjInfo i;
    if (o->getUserIndex() == kBodyTag) {
        auto* b = static_cast<const BodyRec*>(o->getUserPointer());
        i = {b, true, false, true, !b->kinematic, b->layers};
    } else if (o->getUserIndex() == kColliderTag) {
        auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
        i.known = true;
        i.body = r->body;
        i.trigger = r->trigger;
        i.hasBody = r->body != nullptr;
        i.dynamic = r->body && !r->body->kinematic;
        i.layers = 1u << r->layer;
    }
    return i;
}

// True when a layer set in a has a collision mask that overlaps b. With a = 0b101, layers 0 and 2
// are tested; a has then been shifted down to zero and the loop ends early.
bool LayersInteract(const PhysicsSettings::Values& settings, std::uint32_t a, std::uint32_t b) {
    for (int l = 0; l < PhysicsSettings::kLayerCount && a; ++l, a >>= 1) {
        if ((a & 1u) && (settings.CollisionMask(l) & b))
            return true;
    }
    return false;
}

// Decides for two whole objects. The same-body test comes before the trigger test, so a trigger
// riding on a body does not meet that body's own solids. A trigger needs one side with a body, and
// a kinematic one will do: a kinematic platform pairs with a static trigger, but not with a static
// wall.
bool ObjectsInteract(const PhysicsSettings::Values& settings, const btCollisionObject* a,
                     const btCollisionObject* b) {
    ObjInfo ia = InfoOf(a), ib = InfoOf(b);
    if (!ia.known || !ib.known)
        return true;
    if (ia.body && ia.body == ib.body)
        return false;  // parts of one body
    if (ia.trigger || ib.trigger) {
        if (!ia.hasBody && !ib.hasBody)
            return false;  // two static volumes never meet
    } else if (!ia.dynamic && !ib.dynamic) {
        return false;  // static and kinematic shapes do not collide with each other
    }
    return LayersInteract(settings, ia.layers, ib.layers);
}

// Children of compound bodies on layers that ignore each other do not collide. Bullet's callback has
// no world to ask: it runs inside a step of the current runtime, whose settings apply.
bool ChildShapesInteract(const btCollisionShape* s0, const btCollisionShape* s1) {
    // The broadphase passed the bodies on the union of their layers, so the single children are
    // tested here. With a on layer 2 and b on layer 5, bit 5 of layer 2's mask decides. A shape
    // without a record, such as the empty placeholder, is let through.
    auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
    auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
    if (!a || !b)
        return true;
    return (PhysicsSettings::CollisionMask(a->layer) >> b->layer) & 1u;
}

// Contacts on a triangle mesh take the normal of the surface, not of the edge between two of its
// triangles, so that things slide and roll across a road's triangles without hopping.
void SmoothMeshEdges(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                     const btCollisionObjectWrapper* w1, int part1, int index1) {
    // In a mesh contact the innermost wrapper holds the single triangle, so its shape type tells
    // which side is the mesh. The part and index of that side name the triangle in the edge map
    // that BuildMesh made.
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    } else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        // The utility expects the mesh as the point's second body: look at the point from there.
        std::swap(cp.m_localPointA, cp.m_localPointB);
        std::swap(cp.m_positionWorldOnA, cp.m_positionWorldOnB);
        cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
        std::swap(cp.m_localPointA, cp.m_localPointB);
        std::swap(cp.m_positionWorldOnA, cp.m_positionWorldOnB);
        cp.m_normalWorldOnB = -cp.m_normalWorldOnB;
    }
}

// Surfaces combine per contact point, from the two colliders' materials.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1) {
    SmoothMeshEdges(cp, w0, part0, index0, w1, part1, index1);
    ColliderRec* a = ColliderOfWrapper(w0);
    ColliderRec* b = ColliderOfWrapper(w1);
    if (a && b) {
        // Overrides the value Bullet worked out from the two collision objects, which would be the
        // same for a whole body. Done per point, two children of one compound can grip and bounce
        // differently.
        cp.m_combinedFriction =
            PhysicsMaterial::Combine(a->friction, a->frictionCombine, b->friction, b->frictionCombine);
        cp.m_combinedRestitution =
            PhysicsMaterial::Combine(a->bounciness, a->bounceCombine, b->bounciness, b->bounceCombine);
    }
    // Remember which children touched, for the contact reports after the step.
    cp.m_index0 = a && a->body ? a->childIndex : -1;
    // As on the other side, -1 stands for a collider without a body; its object leads to the
    // record directly through kColliderTag, so no child index is needed.
    cp.m_index1 = b && b->body ? b->childIndex : -1;
    return true;
}

// Bullet keeps these hooks in process-wide function pointers, not per world. A function-local
// static in the WorldImpl constructor creates this object, so they are set once, when the first
// world is built, and are shared by later worlds.
struct GlobalCallbacks {
    GlobalCallbacks() {
        gCompoundChildShapePairCallback = &ChildShapesInteract;
        gCompoundCompoundChildShapePairCallback = &ChildShapesInteract;
        gContactAddedCallback = &ContactAdded;
    }
};

constexpr float kDefaultMargin = 0.04f;
constexpr int kTreeStack = 4096;  // entries of a broadphase tree walk's stack

// A shape with the data it leans on. A mesh shape points into triangles and edges without owning
// them, so whoever takes the shape must take these two as well and keep them as long as the shape
// is in use. Volume and inertia stay zero for a mesh.
struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btTriangleInfoMap> edges;
    float volume = 0.0f;
    // Diagonal inertia about the shape's centre in its own axes, for a mass of 1 kg; it is
    // multiplied by the real mass later.
    Vec3 inertiaPerMass{0.0f};
};

// Expects an absolute scale. Sides are held to at least 0.0001, so a box scaled flat still has a
// volume. The inertia is that of a solid box: for 2 x 1 x 4 the x entry is (1 + 16) / 12, about
// 1.42.
BuiltShape BuildBox(const ShapeDesc& d, const Vec3& s) {
    BuiltShape out;
    Vec3 size = glm::max(glm::abs(d.size) * s, Vec3(1e-4f));
    Vec3 h = size * 0.5f;
    auto box = std::make_unique<btBoxShape>(ToBt(h));
    float minHalf = std::min({h.x, h.y, h.z});
    // Bullet keeps a box's margin inside its half extents, so the margin must stay smaller than
    // the thinnest half. A plate 0.04 thick has a half of 0.02 and gets 0.01; a unit box gets the
    // full 0.04.
    box->setMargin(std::min(kDefaultMargin, minHalf * 0.5f));
    out.shape = std::move(box);
    out.volume = size.x * size.y * size.z;
    out.inertiaPerMass = Vec3(size.y * size.y + size.z * size.z, size.x * size.x + size.z * size.z,
                              size.x * size.x + size.y * size.y) /
                         12.0f;
    return out;
}

// A sphere cannot become an ellipsoid, so the largest axis scale counts: radius 0.5 at scale (1,
// 2, 1) gives a radius of 1. The inertia is the solid sphere's 2/5 r².
BuiltShape BuildSphere(const ShapeDesc& d, const Vec3& s) {
    BuiltShape out;
    float r = std::max(std::abs(d.radius) * std::max({s.x, s.y, s.z}), 1e-4f);
    out.shape = std::make_unique<btSphereShape>(r);
    out.volume = 4.0f / 3.0f * kPi * r * r * r;
    out.inertiaPerMass = Vec3(0.4f * r * r);
    return out;
}

// The height runs from tip to tip, caps included, while Bullet wants the length of the cylinder
// between them: height 2 with radius 0.5 leaves 1. The radius follows the larger of the two scales
// across the axis.
BuiltShape BuildCapsule(const ShapeDesc& d, const Vec3& s) {
    BuiltShape out;
    int axis = std::clamp(d.direction, 0, 2);
    float axisScale = s[axis];
    float radialScale = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float r = std::max(std::abs(d.radius) * radialScale, 1e-4f);
    // A height below the diameter is raised to it, so cyl cannot be negative and the capsule
    // degenerates to a sphere.
    float h = std::max(std::abs(d.height) * axisScale, 2 * r);
    float cyl = h - 2 * r;
    if (axis == 0) {
        out.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    } else if (axis == 2) {
        out.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
    } else {
        out.shape = std::make_unique<btCapsuleShape>(r, cyl);
    }
    out.volume = kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
    float along = 0.5f * r * r;
    float across = (3 * r * r + h * h) / 12.0f;
    out.inertiaPerMass = Vec3(across);
    out.inertiaPerMass[axis] = along;
    return out;
}

// A triangle mesh at the collider's (signed) scale; no shape when the mesh is missing or unusable.
BuiltShape BuildMesh(const ShapeDesc& d, const Vec3& scale, const Collider& c) {
    BuiltShape out;
    if (!d.mesh)
        return out;  // nothing to collide with (yet)
    const auto& v = d.mesh->vertices();
    const auto& t = d.mesh->triangles();
    std::string problem = d.mesh->Validate();
    if (!problem.empty()) {
        Log::Errorf("MeshCollider on '{}': {}; it collides with nothing", c.gameObject()->Path(), problem);
        return out;
    }
    auto tm = std::make_unique<btTriangleMesh>(true, false);
    int added = 0;
    // Stepping by whole triples ignores one or two indices left over at the end of the list.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec3 a = v[t[i]] * scale, b = v[t[i + 1]] * scale, e = v[t[i + 2]] * scale;
        // The cross product's length is twice the triangle's area. It is measured after scaling,
        // so a triangle flattened by a zero scale is dropped as well; such a triangle has no
        // usable normal.
        if (glm::length(glm::cross(b - a, e - a)) < 1e-10f)
            continue;  // degenerate
        tm->addTriangle(ToBt(a), ToBt(b), ToBt(e), false);
        ++added;
    }
    if (added == 0) {
        Log::Warningf("MeshCollider on '{}' has no usable triangles; it collides with nothing",
                      c.gameObject()->Path());
        return out;
    }
    auto mesh = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true, true);
    out.edges = std::make_unique<btTriangleInfoMap>();
    // Fills the edge map and hooks it to the shape, where SmoothMeshEdges finds it during
    // contacts. Without it Bullet has no neighbour angles by which to correct normals at inner
    // edges.
    btGenerateInternalEdgeInfo(mesh.get(), out.edges.get());
    out.shape = std::move(mesh);
    out.triangles = std::move(tm);
    return out;
}

// Box, sphere and capsule are symmetric, so mirroring does not matter and they get the absolute
// scale; a mesh needs the sign to come out mirrored. A wheel has no Bullet shape and yields an
// empty result, as does an unusable mesh, so callers must test shape before using it.
BuiltShape BuildShape(const ShapeDesc& d, const Vec3& scale, const Collider& c) {
    switch (d.kind) {
        case ShapeKind::Box:
            return BuildBox(d, glm::abs(scale));
        case ShapeKind::Sphere:
            return BuildSphere(d, glm::abs(scale));
        case ShapeKind::Capsule:
            return BuildCapsule(d, glm::abs(scale));
        case ShapeKind::Mesh:
            return BuildMesh(d, scale, c);
        case ShapeKind::Wheel:
            break;
    }
    return {};
}

// Rotations read from Transforms or multiplied together may drift from unit length, which Bullet's
// matrix conversion would carry into the pose; hence the normalisation.
btTransform MakeTransform(const Vec3& p, const Quat& q) {
    return btTransform(ToBt(glm::normalize(q)), ToBt(p));
}

// A stable sort that needs no buffer (std::stable_sort takes one from the heap): insertion, for
// short lists or lists nearly in order.
template <class T, class Less>
void StableSortInPlace(std::vector<T>& v, Less less) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (!less(v[i], v[i - 1]))
            continue;
        T x = std::move(v[i]);
        std::size_t j = i;
        for (; j > 0 && less(x, v[j - 1]); --j)
            v[j] = std::move(v[j - 1]);
        v[j] = std::move(x);
    }
}

// Number of ancestors above t, 0 for a root object; it is the sort key that puts parent bodies
// before their children.
int DepthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent())
        ++d;
    return d;
}

// Bullet scales velocity by (1 - d)^dt each step; d = 1 - e^-drag makes that the exact solution of
// dv/dt = -drag * v at any step length.
float BulletDamping(float drag) {
    // Zero or negative drag means no damping. For drag 1 the result is 1 - e^-1, about 0.632; over
    // a step of 0.02 s Bullet then scales the velocity by 0.368^0.02, about 0.98, which is
    // e^-0.02.
    if (drag <= 0)
        return 0.0f;
    return std::clamp(1.0f - std::exp(-drag), 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- pair tables

PairState& PairTable::Touch(Collider* a, std::uint64_t idA, Collider* b, std::uint64_t idB, bool* created) {
    // One entry per unordered pair; `a` is the collider with the lower id.
    bool swap = idB < idA;
    PairKey key{swap ? idB : idA, swap ? idA : idB};
    if (const std::uint32_t* i = index.Find(key)) {
        *created = false;
        // A known pair comes back as it stands, with its earlier contacts; clearing happens only
        // when an entry is taken for a new pair.
        return pairs[*i];
    }
    *created = true;
    index.Insert(key, static_cast<std::uint32_t>(count));
    if (count == pairs.size())
        pairs.emplace_back();
    // Entries beyond count are leftovers kept for reuse, so what the previous pair left in them is
    // overwritten or cleared here.
    PairState& p = pairs[count++];
    p.a = swap ? b : a;
    p.b = swap ? a : b;
    p.idA = key.a;
    p.idB = key.b;
    p.contacts.clear();
    p.relativeVelocity = Vec3(0.0f);
    return p;
}

// Expects the key in the order Touch stores it, lower id first; a reversed key is not found.
const PairState* PairTable::Find(const PairKey& k) const {
    const std::uint32_t* i = index.Find(k);
    return i ? &pairs[*i] : nullptr;
}

void PairTable::Remove(const Collider* c) {
    // Swapped into place rather than moved, so every slot keeps the room of its contact list.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pairs[i].a == c || pairs[i].b == c)
            continue;
        if (kept != i)
            std::swap(pairs[kept], pairs[i]);
        ++kept;
    }
    count = kept;
    Rebuild();
}

void PairTable::Rebuild() {
    index.Clear();
    for (std::size_t i = 0; i < count; ++i)
        index.Insert(PairKey{pairs[i].idA, pairs[i].idB}, static_cast<std::uint32_t>(i));
}

// ---------------------------------------------------------------- dispatcher and filter

namespace {

std::uint64_t IdOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyTag)
        return static_cast<const BodyRec*>(o->getUserPointer())->id;
    if (o->getUserIndex() == kColliderTag)
        return static_cast<const ColliderRec*>(o->getUserPointer())->id;
    return 0;
}

// A manifold's place: its two objects' ids, then (for a body's several shapes) the children its
// first point joins.
struct ManifoldKey {
    std::uint64_t a, b;
    int childA, childB;
    auto operator<=>(const ManifoldKey&) const = default;
};

ManifoldKey KeyOf(const btPersistentManifold* m) {
    ManifoldKey k{IdOf(m->getBody0()), IdOf(m->getBody1()), -1, -1};
    if (m->getNumContacts() > 0) {
        k.childA = m->getContactPoint(0).m_index0;
        k.childB = m->getContactPoint(0).m_index1;
    }
    if (k.b < k.a) {
        std::swap(k.a, k.b);
        std::swap(k.childA, k.childB);
    }
    return k;
}

}  // namespace

void Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                           btDispatcher* dispatcher) {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    int n = m_manifoldsPtr.size();
    if (n < 2)
        return;
    btPersistentManifold** first = &m_manifoldsPtr[0];
    // Newest colliders first: any fixed order makes runs independent of the broadphase.
    std::sort(first, first + n, [](const btPersistentManifold* x, const btPersistentManifold* y) {
        return KeyOf(y) < KeyOf(x);
    });
    for (int i = 0; i < n; ++i)
        m_manifoldsPtr[i]->m_index1a = i;  // where Bullet finds it again to release it
}

class PairFilter : public btOverlapFilterCallback {
  public:
    explicit PairFilter(const PhysicsSettings::Values& s) : settings(s) {}
    // Takes the place of Bullet's group and mask test, which is why objects are added with -1 for
    // both. It is asked when two boxes start to overlap and the answer then stands, so a later
    // change of layer or kind takes effect only once the object has been taken out and added
    // again.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return ObjectsInteract(settings, static_cast<const btCollisionObject*>(p0->m_clientObject),
                               static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
    const PhysicsSettings::Values& settings;
};

// Passes new pairs on to the ghost objects, as Bullet's own does, and lists the trigger volumes among
// them as touching.
class TriggerPairs : public btGhostPairCallback {
  public:
    explicit TriggerPairs(WorldImpl& w) : world_(w) {}
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        Note(p0);
        Note(p1);
        return btGhostPairCallback::addOverlappingPair(p0, p1);
    }

  private:
    void Note(btBroadphaseProxy* p) {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (o->getInternalType() != btCollisionObject::CO_GHOST_OBJECT || o->getUserIndex() != kColliderTag)
            return;
        auto* r = static_cast<ColliderRec*>(o->getUserPointer());
        if (!r->touching) {
            r->touching = true;
            world_.touchingTriggers.push_back(r);
        }
    }
    WorldImpl& world_;
};

// ---------------------------------------------------------------- world

WorldImpl::WorldImpl(PhysicsWorld& o, const SceneContent& content)
    : owner(o), scene(o.scene()), settings(o.settings()) {
    static GlobalCallbacks callbacks;
    // Bullet's pools of contact manifolds and collision algorithms, sized for the level (Bullet's own
    // default is a fixed 4,096 of each, megabytes written through at every load); past them Bullet
    // takes blocks from the arena.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize =
        static_cast<int>(std::clamp<std::size_t>(content.colliders, 64, 4096));
    pools.m_defaultMaxCollisionAlgorithmPoolSize =
        static_cast<int>(std::clamp<std::size_t>(content.colliders * 2, 128, 4096));
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<Dispatcher>(config.get());
    // The dedicated box-box detector reports no penetrating points for a box wholly inside a box
    // trigger (a car body in a checkpoint volume); the general convex algorithm does.
    dispatcher->registerCollisionCreateFunc(
        BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
        config->getCollisionAlgorithmCreateFunc(CONVEX_SHAPE_PROXYTYPE, CONVEX_SHAPE_PROXYTYPE));
    broadphase = std::make_unique<QueryBroadphase>();
    // The trees' pair and ray walks keep their stacks between calls: room for deep trees at once.
    for (btDbvt& tree : broadphase->m_sets)
        tree.m_stkStack.reserve(kTreeStack);
    for (int i = 0; i < broadphase->m_rayTestStacks.size(); ++i)
        broadphase->m_rayTestStacks[i].reserve(kTreeStack);
    solver = std::make_unique<Solver>();
    world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    ghostCallback = std::make_unique<TriggerPairs>(*this);
    filter = std::make_unique<PairFilter>(settings);
    broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostCallback.get());
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // Static objects are moved by hand (and their boxes updated then); only moving ones each step.
    world->setForceUpdateAllAabbs(false);
    RefreshSettings();
    // Room for a busy step's pairs and events, so contacts allocate nothing while they stay below it.
    RoomForContacts(0);
    delivering.pair.contacts.reserve(16);
    collisionScratch.contacts.reserve(16);
    listenerScratch.reserve(16);
    triggerHits.reserve(16);
    listenerMemo.Reserve(256);  // beside RoomForContacts' share
}

WorldImpl::~WorldImpl() {
    DropAllJoints();  // constraints go before the bodies they hold
    // Components outlive the world only when the scene is torn down; cut them loose silently.
    for (auto& r : colliders) {
        r->collider->world_ = nullptr;
        r->collider->rec_ = nullptr;
    }
    for (auto& b : bodies) {
        b->rb->world_ = nullptr;
        b->rb->rec_ = nullptr;
    }
    RemoveAllFromWorld();
    colliders.clear();
    bodies.clear();
    for (std::size_t i = 0; i < watchStore.size(); ++i) {
        for (std::size_t j = 0; j < watchBlockSizes[i]; ++j) {
            StaticWatch& w = watchStore[i][j];
            // Stale ones too: a watch knows whether its Transform is still there.
            if (w.world == this)
                Transform::RemoveWatch(&w);
        }
    }
}

// ---------------------------------------------------------------- records and room

std::unique_ptr<ColliderRec> WorldImpl::NewColliderRec() {
    if (spareColliders.empty())
        Prepare(std::max<std::size_t>(16, preparedColliders + preparedColliders / 2), preparedBodies,
                preparedObjects);
    std::unique_ptr<ColliderRec> r = std::move(spareColliders.back());
    spareColliders.pop_back();
    return r;
}

std::unique_ptr<BodyRec> WorldImpl::NewBodyRec() {
    if (spareBodies.empty())
        Prepare(preparedColliders, std::max<std::size_t>(8, preparedBodies + preparedBodies / 2),
                preparedObjects);
    std::unique_ptr<BodyRec> b = std::move(spareBodies.back());
    spareBodies.pop_back();
    return b;
}

void WorldImpl::RoomInBullet(std::size_t nc, std::size_t nb) {
    // Per collider: its shape, a static's object (or a compound's child slot), its broadphase proxy
    // and tree leaf, two pair algorithms and a manifold; per body: the body, its compound shape,
    // proxy and leaf, and the algorithms and manifolds of its pairs.
    std::size_t shape = std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)});
    std::size_t algorithm = std::max({sizeof(btCompoundCompoundCollisionAlgorithm),
                                      sizeof(btCompoundCollisionAlgorithm), sizeof(btConvexConvexAlgorithm)});
    std::size_t small =
        std::max({shape, sizeof(btDbvtProxy), sizeof(btDbvtNode), sizeof(btCompoundShapeChild)});
    ReserveBulletBlocksOf(small, 64 + 4 * nc + 2 * nb);
    ReserveBulletBlocksOf(sizeof(btGhostObject), 16 + nc);
    ReserveBulletBlocksOf(sizeof(btCompoundShape), 16 + nb);
    ReserveBulletBlocksOf(algorithm, 32 + 2 * nc + 4 * nb);
    ReserveBulletBlocksOf(sizeof(btRigidBody), 8 + nb);
    ReserveBulletBlocksOf(sizeof(btPersistentManifold), 16 + nc / 4 + 2 * nb);
    RoomForPairLists(nb);
}

void WorldImpl::RoomForPairLists(std::size_t nb) {
    // Per body: the small lists a pair with a compound makes the first time it meets (its children's
    // algorithms, a compound-compound pair's cache), of every small size, beyond the room kept for the
    // colliders' own blocks (ReserveBulletBlocks: halved from class to class above the two smallest).
    ReserveBulletBlocksOf(40, bulletRoom + 4 * nb);
    ReserveBulletBlocksOf(104, bulletRoom + 4 * nb);
    ReserveBulletBlocksOf(232, bulletRoom / 2 + 2 * nb);
    ReserveBulletBlocksOf(488, bulletRoom / 4 + nb);
}

void WorldImpl::Prepare(std::size_t nc, std::size_t nb, std::size_t objects) {
    nc = std::max(nc, preparedColliders);
    nb = std::max(nb, preparedBodies);
    preparedObjects = std::max(objects, preparedObjects);
    if (nc == preparedColliders && nb == preparedBodies && watchCount >= preparedObjects)
        return;
    if (preparedColliders > 0 || preparedBodies > 0)
        RoomInBullet(nc - preparedColliders, nb - preparedBodies);  // play outgrew the load's room
    preparedColliders = nc;
    preparedBodies = nb;
    // Records made now for every collider and body beyond those live, each with room for a chain of
    // Transforms and a few parts.
    spareColliders.reserve(nc);
    colliders.reserve(nc);
    for (std::size_t have = colliders.size() + spareColliders.size(); have < nc; ++have) {
        auto r = std::make_unique<ColliderRec>();
        r->stamp.Reserve(8);
        spareColliders.push_back(std::move(r));
    }
    spareBodies.reserve(nb);
    bodies.reserve(nb);
    for (std::size_t have = bodies.size() + spareBodies.size(); have < nb; ++have) {
        auto b = std::make_unique<BodyRec>();
        b->stamp.Reserve(8);
        b->solids.reserve(4);
        b->triggers.reserve(2);
        b->wheels.reserve(4);
        spareBodies.push_back(std::move(b));
    }
    // Statics watch their Transform and those above it: at most a watch for every object.
    if (watchCount < preparedObjects)
        MakeWatches(preparedObjects - watchCount);
    for (auto* list : {&statics, &triggers, &touchingTriggers, &staticsToPlace, &staticsToRedo, &claimScratch,
                       &orphanScratch, &bodyChildren})
        list->reserve(nc);
    massParts.reserve(nc);
    // Bullet's lists that follow the objects and contacts of a step.
    world->Reserve(static_cast<int>(nc + nb), static_cast<int>(nb));
    dispatcher->Reserve(static_cast<int>(std::max<std::size_t>(64, nc * 2)));
    solver->Reserve(static_cast<int>(nb), static_cast<int>(std::max<std::size_t>(256, nb * 16)),
                    static_cast<int>(nb));
    RoomForContacts(nc);
}

// Applies gravity and solver settings and remembers the version, which SyncIn compares to notice a
// change. Layer rules are not handled here: they need the pairs to form again, which ReaddAll
// brings about.
void WorldImpl::RefreshSettings() {
    settingsVersion = settings.version;
    world->setGravity(ToBt(settings.gravity));
    world->getSolverInfo().m_numIterations = settings.solverIterations;
    // Bullet's setGravity passes the new value on to bodies that are awake; this loop reaches the
    // sleeping ones too, so they do not wake up with the old gravity.
    for (auto& b : bodies) {
        if (b->inWorld && !b->kinematic && b->rb->useGravity())
            b->body->setGravity(ToBt(settings.gravity));
    }
}

void WorldImpl::RemoveAllFromWorld() {
    for (ColliderRec* r : statics) {
        if (r->object)
            world->removeCollisionObject(r->object.get());
    }
    for (auto& b : bodies) {
        for (ColliderRec* t : b->triggers) {
            // A trigger without a broadphase handle is not in the world at the moment and must not
            // be removed from it.
            if (t->object && t->object->getBroadphaseHandle())
                world->removeCollisionObject(t->object.get());
        }
        if (b->inWorld)
            world->removeRigidBody(b->body.get());
        b->inWorld = false;
    }
}

void WorldImpl::ReaddAll() {
    // Pairs are filtered when they form: take every object out and put it back.
    RemoveAllFromWorld();
    // RebuildBody finds the body already out of the world, makes its shapes again and adds it back
    // with its velocities and its riding triggers.
    for (auto& b : bodies)
        RebuildBody(*b);
    for (ColliderRec* r : statics) {
        if (r->object)
            world->addCollisionObject(r->object.get(), -1, -1);
    }
}

BodyRec* WorldImpl::FindBody(const Collider& c) const {
    for (const Transform* t = c.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components()) {
            auto* rb = FastCast<Rigidbody>(c.get());
            if (rb && !rb->IsDestroying() && rb->rec_ && rb->world_ == &owner)
                return rb->rec_;
        }
    }
    return nullptr;
}

// Copies the surface values into the record, where ContactAdded reads them for the contact points.
// Friction is kept from going negative and bounciness within 0 to 1; no material means the default
// one.
void WorldImpl::ReadMaterial(ColliderRec& r) {
    const PhysicsMaterial* m = r.collider->material();
    if (!m)
        m = &PhysicsMaterial::Default();
    r.friction = std::max(0.0f, m->friction);
    r.bounciness = std::clamp(m->bounciness, 0.0f, 1.0f);
    r.frictionCombine = m->frictionCombine;
    r.bounceCombine = m->bounceCombine;
}

// Shapes are built around their own centre and at scale, so the collider's centre offset goes into
// the pose, and no scale does.
btTransform WorldImpl::StaticTransform(const ColliderRec& r) const {
    const Transform& t = *r.collider->transform();
    ShapeDesc d = r.collider->Shape();
    return MakeTransform(t.TransformPoint(d.center), t.rotation());
}

// Bullet puts a body's origin at its centre of mass. With com (0, -0.5, 0) and an upright object
// at height 1 the Bullet origin lies at 0.5; SyncOut subtracts the same offset to get back to 1.
btTransform WorldImpl::BodyTransformFromObject(const BodyRec& b) const {
    const Transform& t = *b.rb->transform();
    Quat q = t.rotation();
    return MakeTransform(t.position() + q * b.com, q);
}

void WorldImpl::SortBodies() {
    auto byDepth = [](const std::unique_ptr<BodyRec>& a, const std::unique_ptr<BodyRec>& b) {
        return a->depth < b->depth;
    };
    // Mostly in order already (a new body comes last, a rebuilt one keeps its depth).
    StableSortInPlace(bodies, byDepth);
}

// -- colliders

void WorldImpl::AddCollider(Collider& c) {
    if (c.rec_)
        return;
    std::unique_ptr<ColliderRec> rec = NewColliderRec();
    rec->collider = &c;
    rec->tf = c.transform();
    rec->go = c.gameObject();
    rec->id = c.InstanceId();
    rec->kind = c.Shape().kind;
    c.rec_ = rec.get();
    c.world_ = &owner;
    ColliderRec& r = *rec;
    colliders.push_back(std::move(rec));
    Attach(r);
}

void WorldImpl::RoomForContacts(std::size_t colliderCount) {
    // Room for about as many touching pairs (and their events) as there are colliders, up to a
    // bound, made while colliders come in rather than in the middle of play.
    // Spare room for Bullet's blocks (tree nodes, collision algorithms' lists, the shapes and objects
    // of colliders to come), grown in steps with the colliders, so that a level's steps find it made.
    if (colliderCount > bulletRoom) {
        bulletRoom = std::max<std::size_t>(64, std::max(colliderCount, bulletRoom * 2));
        ReserveBulletBlocks(bulletRoom);
    }
    std::size_t want = std::clamp<std::size_t>(colliderCount, 64, 1024);
    if (want <= contactRoom)
        return;
    contactRoom = std::min<std::size_t>(std::max(want, contactRoom * 2), 1024);
    for (PairTable* t : {&triggerPairs, &collisionPairs, &scratchTriggers, &scratchCollisions})
        t->Reserve(contactRoom);
    while (events.size() < contactRoom)
        events.emplace_back().pair.contacts.reserve(4);
    listenerMemo.Reserve(contactRoom);
}

void WorldImpl::RemoveCollider(Collider& c, bool notify) {
    ColliderRec* r = c.rec_;
    if (!r)
        return;
    if (notify) {
        SendExits(*r);
    } else {
        // Silent removal (destruction of the whole scene): forget its contacts.
        for (PairTable* t : {&triggerPairs, &collisionPairs})
            t->Remove(&c);
    }
    silentRemoval = !notify;
    Detach(*r);
    silentRemoval = false;
    c.rec_ = nullptr;
    c.world_ = nullptr;
    auto it = std::find_if(colliders.begin(), colliders.end(),
                           [r](const std::unique_ptr<ColliderRec>& p) { return p.get() == r; });
    if (it == colliders.end())
        return;
    std::unique_ptr<ColliderRec> rec = std::move(*it);
    colliders.erase(it);
    rec->Reuse();
    spareColliders.push_back(std::move(rec));
}

void WorldImpl::ColliderChanged(Collider& c) {
    ColliderRec* r = c.rec_;
    if (!r)
        return;
    // The record still holds the kind from the last Attach, so the two can be compared here; after
    // Attach the old kind would be lost.
    if (r->trigger != c.isTrigger())
        SendExits(*r);  // the contact changes kind
    Detach(*r);
    Attach(*r);
}

void WorldImpl::Attach(ColliderRec& r) {
    Collider& c = *r.collider;
    r.trigger = c.isTrigger() && r.kind != ShapeKind::Wheel;
    r.layer = c.gameObject()->layer();
    r.ignored = false;
    ReadMaterial(r);
    BodyRec* b = FindBody(c);
    r.body = b;
    if (r.kind == ShapeKind::Wheel) {
        if (b) {
            b->wheels.push_back(&r);
            ReserveWheelWork(*b);
            if (b->body)
                b->body->setActivationState(DISABLE_DEACTIVATION);
        }
        return;
    }
    if (r.trigger)
        AddTrigger(r);
    if (b) {
        if (r.trigger) {
            b->triggers.push_back(&r);
        } else {
            b->solids.push_back(&r);
        }
        RebuildBody(*b);
    } else {
        AddStatic(r);
    }
}

void WorldImpl::AddTrigger(ColliderRec& r) {
    r.triggerOrder = nextTriggerOrder++;
    triggers.push_back(&r);
    if (touchingTriggers.capacity() < triggers.size())
        touchingTriggers.reserve(triggers.capacity());
}

void WorldImpl::Detach(ColliderRec& r) {
    if (WheelCollider* w = r.wheel()) {
        // Out of the simulation a wheel touches nothing.
        w->grounded_ = false;
        w->hit_ = WheelHit{};
        w->slipF_ = w->slipS_ = 0;
    }
    std::erase(triggers, &r);
    if (r.touching) {
        std::erase(touchingTriggers, &r);
        r.touching = false;
    }
    if (BodyRec* b = r.body) {
        std::erase(b->wheels, &r);
        bool wasSolid = std::find(b->solids.begin(), b->solids.end(), &r) != b->solids.end();
        std::erase(b->solids, &r);
        if (std::find(b->triggers.begin(), b->triggers.end(), &r) != b->triggers.end()) {
            std::erase(b->triggers, &r);
            if (r.object && r.object->getBroadphaseHandle())
                world->removeCollisionObject(r.object.get());
        }
        r.body = nullptr;
        if (wasSolid) {
            if (r.shape)
                r.shape->setUserPointer(nullptr);
            RebuildBody(*b);  // drops the child from the compound at once
        }
    } else {
        RemoveStatic(r);
    }
    r.object.reset();
    r.shape.reset();
    r.triangles.reset();
    r.edges.reset();
    r.childIndex = -1;
    r.stamp.Clear();
}

void WorldImpl::AddStatic(ColliderRec& r) {
    Collider& c = *r.collider;
    const Transform& t = *c.transform();
    r.scale = t.lossyScale();
    BuiltShape s = BuildShape(c.Shape(), r.scale, c);
    statics.push_back(&r);
    r.staticOrder = nextStaticOrder++;
    Watch(r);
    if (staticsToPlace.capacity() < statics.size()) {
        staticsToPlace.reserve(statics.capacity());
        staticsToRedo.reserve(statics.capacity());
        watchStack.reserve(statics.capacity());
    }
    if (!s.shape)
        return;
    r.shape = std::move(s.shape);
    r.triangles = std::move(s.triangles);
    r.edges = std::move(s.edges);
    r.shape->setUserPointer(&r);
    if (r.trigger) {
        r.object = std::make_unique<btGhostObject>();
        r.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                    btCollisionObject::CF_STATIC_OBJECT);
    } else {
        r.object = std::make_unique<btCollisionObject>();
        r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    }
    r.object->setCollisionShape(r.shape.get());
    r.object->setWorldTransform(StaticTransform(r));
    r.object->setUserIndex(kColliderTag);
    r.object->setUserPointer(&r);
    r.object->setActivationState(ISLAND_SLEEPING);
    world->addCollisionObject(r.object.get(), -1, -1);
}

void WorldImpl::RemoveStatic(ColliderRec& r) {
    auto it = std::find(statics.begin(), statics.end(), &r);
    if (it == statics.end())
        return;
    statics.erase(it);
    Unwatch(r);
    if (r.object)
        world->removeCollisionObject(r.object.get());
}

// -- bodies

void WorldImpl::AddBody(Rigidbody& rb) {
    if (rb.rec_)
        return;
    std::unique_ptr<BodyRec> rec = NewBodyRec();
    rec->rb = &rb;
    rec->id = rb.InstanceId();
    rec->depth = DepthOf(*rb.transform());
    rb.rec_ = rec.get();
    rb.world_ = &owner;
    BodyRec& b = *rec;
    bodies.push_back(std::move(rec));
    SortBodies();

    b.compound = std::make_unique<btCompoundShape>(false, 0);
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, b.compound.get(), btVector3(1, 1, 1));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kBodyTag);
    b.body->setUserPointer(&b);
    b.body->setSleepingThresholds(0.05f, 0.05f);

    // Colliders below that now belong to this body (rather than to a parent body or to nobody).
    // Listed above the lists of the calls this one is inside of.
    const std::size_t from = claimScratch.size();
    ClaimBelow(*rb.transform(), b);
    const std::size_t to = claimScratch.size();
    for (std::size_t i = from; i < to; ++i)
        Detach(*claimScratch[i]);
    for (std::size_t i = from; i < to; ++i) {
        ColliderRec* r = claimScratch[i];
        r->body = &b;
        r->layer = r->collider->gameObject()->layer();
        r->trigger = r->collider->isTrigger() && r->kind != ShapeKind::Wheel;
        if (r->kind == ShapeKind::Wheel) {
            b.wheels.push_back(r);
            ReserveWheelWork(b);
        } else if (r->trigger) {
            AddTrigger(*r);
            b.triggers.push_back(r);
        } else {
            b.solids.push_back(r);
        }
    }
    claimScratch.resize(from);
    // Keep children in registration order, so child indices do not depend on the claim order.
    auto byId = [](ColliderRec* x, ColliderRec* y) { return x->id < y->id; };
    StableSortInPlace(b.solids, byId);
    RebuildBody(b);
    b.body->setLinearVelocity(ToBt(rb.pendingVelocity_));
    b.body->setAngularVelocity(ToBt(rb.pendingAngularVelocity_));
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b)
        return;
    rb.pendingVelocity_ = ToGlm(b->body->getLinearVelocity());
    rb.pendingAngularVelocity_ = ToGlm(b->body->getAngularVelocity());
    DropJointsOf(*b);
    // Listed above the lists of the calls this one is inside of.
    const std::size_t from = orphanScratch.size();
    orphanScratch.insert(orphanScratch.end(), b->solids.begin(), b->solids.end());
    orphanScratch.insert(orphanScratch.end(), b->triggers.begin(), b->triggers.end());
    orphanScratch.insert(orphanScratch.end(), b->wheels.begin(), b->wheels.end());
    const std::size_t to = orphanScratch.size();
    for (ColliderRec* r : b->triggers) {
        if (r->object && r->object->getBroadphaseHandle())
            world->removeCollisionObject(r->object.get());
        std::erase(triggers, r);
    }
    if (b->inWorld)
        world->removeRigidBody(b->body.get());
    b->inWorld = false;
    for (std::size_t i = from; i < to; ++i) {
        ColliderRec* r = orphanScratch[i];
        if (r->shape)
            r->shape->setUserPointer(nullptr);
        r->body = nullptr;
        r->object.reset();
        r->shape.reset();
        r->triangles.reset();
        r->edges.reset();
        r->childIndex = -1;
    }
    b->solids.clear();
    b->triggers.clear();
    b->wheels.clear();
    rb.rec_ = nullptr;
    rb.world_ = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(),
                           [b](const std::unique_ptr<BodyRec>& p) { return p.get() == b; });
    if (it != bodies.end()) {
        std::unique_ptr<BodyRec> rec = std::move(*it);
        bodies.erase(it);
        rec->body.reset();
        rec->compound.reset();
        rec->Reuse();
        spareBodies.push_back(std::move(rec));
    }
    // The colliders fall back to a body further up, or become static. (Also those about to leave with
    // the body, their object switched off along with it: Bullet's broadphase keeps the pairs they
    // made for that moment in its history, and runs depend on it.)
    for (std::size_t i = from; i < to; ++i)
        Attach(*orphanScratch[i]);
    orphanScratch.resize(from);
}

void WorldImpl::ClaimBelow(const Transform& t, const BodyRec& b) {
    if (t.gameObject()->IsDestroying())
        return;
    for (const auto& c : t.gameObject()->components()) {
        auto* col = FastCast<Collider>(c.get());
        if (col && !col->IsDestroying() && col->rec_ && col->world_ == &owner && col->rec_->body != &b &&
            FindBody(*col) == &b)
            claimScratch.push_back(col->rec_);
    }
    for (const Transform* child : t.children())
        ClaimBelow(*child, b);
}

void WorldImpl::BodyChanged(Rigidbody& rb) {
    BodyRec* b = rb.rec_;
    if (!b)
        return;
    // A change between kinematic and dynamic affects pair filtering and whether mesh children are
    // allowed, so it takes a rebuild; mass, drag and gravity can be changed in place.
    if (b->kinematic != rb.isKinematic()) {
        RebuildBody(*b);  // re-added, so its pairs are filtered again
        return;
    }
    ApplyBodyProps(*b);
}

void WorldImpl::RebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btVector3 v = b.body->getLinearVelocity(), w = b.body->getAngularVelocity();
    TakeBodyOut(b);
    const Transform& bt = *rb.transform();
    b.depth = DepthOf(bt);
    b.scale = bt.lossyScale();
    b.kinematic = rb.isKinematic();
    b.layers = 1u << rb.gameObject()->layer();

    BuildSolidChildren(b);
    massParts.clear();
    for (const ColliderRec* r : bodyChildren)
        massParts.push_back({r->volume, r->centroid, r->shapeRotation, r->inertiaPerMass});
    std::optional<Vec3> customCom;
    if (rb.customCenterOfMass_)
        customCom = rb.centerOfMass_ * bt.lossyScale();
    MassProperties mp = ComputeMassProperties(massParts, customCom);
    b.com = mp.centerOfMass;
    b.inertiaPerMass = mp.inertiaPerMass;
    BuildCompound(b);
    BuildRidingTriggers(b);
    PutBodyIn(b, v, w);
    ReframeJointsOf(b);
}

void WorldImpl::TakeBodyOut(BodyRec& b) {
    if (!b.inWorld)
        return;
    for (ColliderRec* t : b.triggers) {
        if (t->object && t->object->getBroadphaseHandle())
            world->removeCollisionObject(t->object.get());
    }
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void WorldImpl::BuildSolidChildren(BodyRec& b) {
    const Transform& bt = *b.rb->transform();
    Vec3 bodyPos = bt.position();
    Quat bodyRotInv = glm::inverse(bt.rotation());
    bodyChildren.clear();
    for (ColliderRec* r : b.solids) {
        Collider& c = *r->collider;
        const Transform& ct = *c.transform();
        ShapeDesc d = c.Shape();
        r->layer = c.gameObject()->layer();
        r->childIndex = -1;
        // Taken for skipped solids as well, since SyncIn compares the stamps of the whole list and
        // would otherwise rebuild the body at each sync.
        r->stamp.Take(ct, &bt);
        if (r->kind == ShapeKind::Mesh && !b.kinematic) {
            // The ignored flag limits the warning to the first of a series of rebuilds.
            if (!r->ignored) {
                Log::Warningf(
                    "MeshCollider on '{}' is ignored: a dynamic Rigidbody needs box, sphere or capsule "
                    "colliders",
                    c.gameObject()->Path());
            }
            r->ignored = true;
            r->shape.reset();
            r->triangles.reset();
            continue;
        }
        r->ignored = false;
        BuiltShape s = BuildShape(d, ct.lossyScale(), c);
        r->shape = std::move(s.shape);
        r->triangles = std::move(s.triangles);
        r->edges = std::move(s.edges);
        if (!r->shape)
            continue;
        r->shape->setUserPointer(r);
        r->volume = s.volume;
        r->inertiaPerMass = s.inertiaPerMass;
        // Turned into the body's axes but not divided by its scale, so lengths stay in metres.
        // That is why a change of the body's scale requires a rebuild.
        r->centroid = bodyRotInv * (ct.TransformPoint(d.center) - bodyPos);
        r->shapeRotation = glm::normalize(bodyRotInv * ct.rotation());
        b.layers |= 1u << r->layer;
        // Only solids with a shape get this far, so their order here becomes the child index in
        // the compound and they alone count towards the mass.
        bodyChildren.push_back(r);
    }
}

// Children are offset by the centre of mass, as the compound's origin is the Bullet body's origin.
// With more than 8 children the compound also keeps a bounding box tree.
void WorldImpl::BuildCompound(BodyRec& b) {
    auto compound =
        std::make_unique<btCompoundShape>(bodyChildren.size() > 8, static_cast<int>(bodyChildren.size()));
    for (ColliderRec* r : bodyChildren) {
        r->childIndex = compound->getNumChildShapes();
        compound->addChildShape(MakeTransform(r->centroid - b.com, r->shapeRotation), r->shape.get());
    }
    if (bodyChildren.empty()) {
        // A body with no solid shape (only volumes, or none yet) still needs a box in the broadphase.
        static btEmptyShape nothing;
        compound->addChildShape(btTransform::getIdentity(), &nothing);
    }
    // The body is switched to the new compound before the next line frees the old one, so it is
    // not left pointing at a deleted shape.
    b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);
}

// Triggers on a body are ghost objects of their own and not children of the compound, so they
// neither push nor add mass. Their offset from the centre of mass is stored, and
// UpdateAttachedTriggers uses it to carry them along.
void WorldImpl::BuildRidingTriggers(BodyRec& b) {
    const Transform& bt = *b.rb->transform();
    Vec3 bodyPos = bt.position();
    Quat bodyRotInv = glm::inverse(bt.rotation());
    for (ColliderRec* r : b.triggers) {
        Collider& c = *r->collider;
        const Transform& ct = *c.transform();
        ShapeDesc d = c.Shape();
        r->layer = c.gameObject()->layer();
        b.layers |= 1u << r->layer;
        r->stamp.Take(ct, &bt);
        BuiltShape s = BuildShape(d, ct.lossyScale(), c);
        r->shape = std::move(s.shape);
        r->triangles = std::move(s.triangles);
        r->edges = std::move(s.edges);
        r->object.reset();
        if (!r->shape)
            continue;
        r->shape->setUserPointer(r);
        Vec3 p = bodyRotInv * (ct.TransformPoint(d.center) - bodyPos);
        Quat q = glm::normalize(bodyRotInv * ct.rotation());
        r->localInBody = MakeTransform(p - b.com, q);
        r->object = std::make_unique<btGhostObject>();
        r->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        r->object->setCollisionShape(r->shape.get());
        r->object->setUserIndex(kColliderTag);
        r->object->setUserPointer(r);
        r->object->setActivationState(ISLAND_SLEEPING);
    }
}

// Places the body at its object's pose and adds it. Properties are applied first, because Bullet
// files a body as static or moving by its flags and mass at the time it is added.
void WorldImpl::PutBodyIn(BodyRec& b, const btVector3& velocity, const btVector3& angularVelocity) {
    Rigidbody& rb = *b.rb;
    b.body->setWorldTransform(BodyTransformFromObject(b));
    // Bullet derives a kinematic body's velocity from the gap between this pose and the world
    // transform. Making them equal keeps a rebuild from looking like a sudden movement.
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.stamp.Take(*rb.transform());
    ApplyBodyProps(b);
    world->addRigidBody(b.body.get(), -1, -1);
    b.inWorld = true;
    // Gravity is set by addRigidBody unless the body opted out.
    if (!b.kinematic && rb.useGravity())
        b.body->setGravity(ToBt(settings.gravity));
    if (!b.kinematic) {
        b.body->setLinearVelocity(velocity);
        b.body->setAngularVelocity(angularVelocity);
    }
    for (ColliderRec* r : b.triggers) {
        if (!r->object)
            continue;
        r->object->setWorldTransform(b.body->getWorldTransform() * r->localInBody);
        world->addCollisionObject(r->object.get(), -1, -1);
    }
}

void WorldImpl::ApplyBodyProps(BodyRec& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    int flags = body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // In Bullet mass 0 means infinite mass, so contacts cannot push the body. It also has to
        // stay awake, as Bullet skips sleeping bodies when it works out kinematic velocities.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setActivationState(DISABLE_DEACTIVATION);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        float mass = std::max(rb.mass(), 1e-7f);  // content may say 0; a dynamic body needs mass
        body.setMassProps(mass, ToBt(b.inertiaPerMass * mass));
        if (!b.wheels.empty()) {
            body.setActivationState(DISABLE_DEACTIVATION);
        } else if (body.getActivationState() == DISABLE_DEACTIVATION) {
            // Bullet's setActivationState does not leave DISABLE_DEACTIVATION, so a body that has
            // stopped being kinematic must be forced back to a state from which it can fall
            // asleep.
            body.forceActivationState(ACTIVE_TAG);
        }
    }
    body.updateInertiaTensor();
    body.setDamping(BulletDamping(rb.drag()), BulletDamping(rb.angularDrag()));
    if (rb.useGravity() || b.kinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // Bullet turns the acceleration into a force using the mass, so this comes after
        // setMassProps.
        if (!b.kinematic)
            body.setGravity(ToBt(settings.gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void WorldImpl::UpdateAttachedTriggers(BodyRec& b) {
    for (ColliderRec* r : b.triggers) {
        if (!r->object)
            continue;
        r->object->setWorldTransform(b.body->getWorldTransform() * r->localInBody);
        // The world refreshes the boxes of active objects only and the triggers are marked as
        // sleeping, so their boxes are updated by hand.
        world->updateSingleAabb(r->object.get());
    }
}

// ---------------------------------------------------------------- the step

void WorldImpl::SyncIn() {
    if (settingsVersion != settings.version) {
        RefreshSettings();
        ReaddAll();
    }
    // Bodies (parents first): a Transform that no longer shows the pose written after the last step
    // was moved by game code; kinematic bodies go there with a velocity, dynamic ones teleport.
    bool resort = false;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        BodyRec& b = *bodies[i];
        const Transform& t = *b.rb->transform();
        bool rebuild = b.kinematic != b.rb->isKinematic();
        std::uint32_t layers = 1u << b.rb->gameObject()->layer();
        for (ColliderRec* r : b.solids) {
            layers |= 1u << r->go->layer();
            // Compares the chain between the collider and its body, so moving the body itself does
            // not count. A child that moved within the body shifts the centre of mass and needs a
            // rebuild.
            if (!r->stamp.Same(*r->tf, &t))
                rebuild = true;
        }
        for (ColliderRec* r : b.triggers) {
            layers |= 1u << r->go->layer();
            if (!r->stamp.Same(*r->tf, &t))
                rebuild = true;
        }
        bool moved = !b.stamp.Same(t);
        if (moved && t.lossyScale() != b.scale)
            rebuild = true;  // shapes are built at scale
        if (layers != b.layers)
            rebuild = true;
        if (rebuild) {
            RebuildBody(b);
            // Sorting waits until the loop is over; reordering the list now could skip a body or
            // visit one twice.
            resort = true;
            continue;
        }
        if (!moved)
            continue;
        btTransform pose = BodyTransformFromObject(b);
        b.body->setWorldTransform(pose);
        // For a kinematic body the interpolation pose keeps its old value, and Bullet turns the
        // difference into a velocity that moves what it touches. A dynamic body gets both poses,
        // so the jump adds no speed, and is woken in case nothing supports it at the new place.
        if (!b.kinematic) {
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(true);
        }
        world->updateSingleAabb(b.body.get());
        UpdateAttachedTriggers(b);
        b.stamp.Take(t);
    }
    if (resort)
        SortBodies();  // a rebuild may have found a new depth
    SyncStatics();
}

void WorldImpl::Watch(ColliderRec& r) {
    // The static's Transform and every one above it, each with the values it has now (the static was
    // just placed from them).
    StaticWatch* below = nullptr;
    bool belowIsNew = false;
    for (Transform* t = r.collider->transform(); t; t = t->parent()) {
        bool created = false;
        StaticWatch* w = static_cast<StaticWatch*>(t->FindWatch(this));
        if (!w || w->stale) {
            if (w)
                Transform::RemoveWatch(w);  // a stale one gives way, as it is never reused
            w = WatchOf(*t);
            created = true;
        }
        ++w->users;
        if (!below) {
            r.prevOwn = nullptr;
            r.nextOwn = w->firstOwn;
            if (w->firstOwn)
                w->firstOwn->prevOwn = &r;
            w->firstOwn = &r;
            r.watch = w;
        } else if (belowIsNew) {
            below->up = w;
            below->prevBelow = nullptr;
            below->nextBelow = w->firstBelow;
            if (w->firstBelow)
                w->firstBelow->prevBelow = below;
            w->firstBelow = below;
        }
        below = w;
        belowIsNew = created;
    }
    if (markedWatches.capacity() < liveWatches)
        markedWatches.reserve(liveWatches * 2);
}

void WorldImpl::MakeWatches(std::size_t n) {
    watchStore.push_back(std::make_unique<StaticWatch[]>(n));
    watchBlockSizes.push_back(n);
    watchCount += n;
    spareWatches.reserve(watchCount);
    markedWatches.reserve(watchCount);
    watchStack.reserve(watchCount);
    StaticWatch* block = watchStore.back().get();
    for (std::size_t i = n; i-- > 0;)
        spareWatches.push_back(&block[i]);
}

StaticWatch* WorldImpl::WatchOf(Transform& t) {
    if (spareWatches.empty())
        MakeWatches(std::max<std::size_t>(16, watchCount / 2));  // past what was prepared, at once
    StaticWatch* w = spareWatches.back();
    spareWatches.pop_back();
    ++liveWatches;
    w->world = this;
    w->marked = false;
    w->t = &t;
    w->marks = &markedWatches;
    w->parent = t.parent();
    w->p = t.localPosition();
    w->r = t.localRotation();
    w->s = t.localScale();
    w->layer = t.gameObject()->layer();
    w->owner = this;
    w->users = 0;
    w->up = nullptr;
    w->firstBelow = w->prevBelow = w->nextBelow = nullptr;
    w->firstOwn = nullptr;
    t.AddWatch(w);
    return w;
}

void WorldImpl::FreeWatch(StaticWatch& w) {
    --liveWatches;
    if (silentRemoval) {
        w.stale = true;  // its Transform may be gone: kept untouched until the world goes
        return;
    }
    Transform::RemoveWatch(&w);
    w.world = nullptr;
    w.t = nullptr;
    spareWatches.push_back(&w);
}

void WorldImpl::Unwatch(ColliderRec& r) {
    StaticWatch* w = r.watch;
    if (!w)
        return;
    (r.prevOwn ? r.prevOwn->nextOwn : w->firstOwn) = r.nextOwn;
    if (r.nextOwn)
        r.nextOwn->prevOwn = r.prevOwn;
    r.prevOwn = r.nextOwn = nullptr;
    r.watch = nullptr;
    r.relink = false;
    while (w) {
        StaticWatch* up = w->up;
        if (--w->users == 0) {
            if (up) {
                (w->prevBelow ? w->prevBelow->nextBelow : up->firstBelow) = w->nextBelow;
                if (w->nextBelow)
                    w->nextBelow->prevBelow = w->prevBelow;
            }
            w->prevBelow = w->nextBelow = nullptr;
            if (w->marked)
                std::erase(markedWatches, static_cast<TransformWatch*>(w));
            w->marked = false;
            FreeWatch(*w);
        }
        w = up;
    }
}

void WorldImpl::SyncStatics() {
    if (markedWatches.empty())
        return;
    // Marked Transforms: whatever truly changed queues the statics on it and below it.
    ++placeRound;
    std::vector<ColliderRec*>& place = staticsToPlace;
    place.clear();
    for (TransformWatch* m : markedWatches) {
        auto& w = *static_cast<StaticWatch*>(m);
        w.marked = false;
        const Transform* t = w.t;
        bool reparented = t->parent() != w.parent;
        bool moved =
            reparented || t->localPosition() != w.p || t->localRotation() != w.r || t->localScale() != w.s;
        int layer = t->gameObject()->layer();
        if (layer != w.layer) {
            w.layer = layer;
            for (ColliderRec* r = w.firstOwn; r; r = r->nextOwn) {
                if (r->placeRound != placeRound) {
                    r->placeRound = placeRound;
                    place.push_back(r);
                }
            }
        }
        if (!moved)
            continue;
        w.parent = t->parent();
        w.p = t->localPosition();
        w.r = t->localRotation();
        w.s = t->localScale();
        watchStack.assign(1, &w);
        while (!watchStack.empty()) {
            StaticWatch* x = watchStack.back();
            watchStack.pop_back();
            for (ColliderRec* r = x->firstOwn; r; r = r->nextOwn) {
                r->relink = r->relink || reparented;
                if (r->placeRound != placeRound) {
                    r->placeRound = placeRound;
                    place.push_back(r);
                }
            }
            for (StaticWatch* b = x->firstBelow; b; b = b->nextBelow)
                watchStack.push_back(b);
        }
    }
    markedWatches.clear();
    if (place.empty())
        return;
    // Then each moved static, in the order they came in: placed again, or rebuilt when its layer
    // (pairs are filtered again) or scale (a new shape) changed.
    std::sort(place.begin(), place.end(),
              [](const ColliderRec* a, const ColliderRec* b) { return a->staticOrder < b->staticOrder; });
    // Statics below a Transform with a new parent are watched anew along their new chains: all let
    // go first, so that no watch of the old chain is kept.
    for (ColliderRec* r : place) {
        if (r->relink) {
            Unwatch(*r);
            r->relink = true;
        }
    }
    for (ColliderRec* r : place) {
        if (r->relink) {
            r->relink = false;
            Watch(*r);
        }
    }
    std::vector<ColliderRec*>& redo = staticsToRedo;
    redo.clear();
    for (ColliderRec* rp : place) {
        ColliderRec& r = *rp;
        const Transform* t = r.tf;
        if (r.go->layer() != r.layer || !r.object || t->lossyScale() != r.scale) {
            redo.push_back(&r);
            continue;
        }
        r.object->setWorldTransform(StaticTransform(r));
        world->updateSingleAabb(r.object.get());
    }
    for (ColliderRec* r : redo) {
        Detach(*r);
        Attach(*r);
    }
}

void WorldImpl::SyncOut() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        // The Transform drives a kinematic body, so nothing is written back; only its triggers are
        // brought along.
        if (b.kinematic) {
            UpdateAttachedTriggers(b);
            continue;
        }
        // A sleeping body was not moved by the step, so its Transform keeps the value it has.
        if (!b.body->isActive())
            continue;
        const btTransform& pose = b.body->getWorldTransform();
        Quat q = glm::normalize(ToGlm(pose.getRotation()));
        // The inverse of BodyTransformFromObject: from the centre of mass back to the object's
        // origin.
        Vec3 p = ToGlm(pose.getOrigin()) - q * b.com;
        b.rb->transform()->SetPositionAndRotation(p, q);
        UpdateAttachedTriggers(b);
    }
    // Writing a parent moves its children: take the stamps once every pose is written.
    for (auto& b : bodies)
        b->stamp.Take(*b->rb->transform());
}

void WorldImpl::Step(float dt) {
    if (dt <= 0)
        return;
    ++steps;
    SyncIn();
    SyncJoints(dt);
    SimulateWheels(dt);
    for (auto& b : bodies) {
        b->preVelocity = b->body->getLinearVelocity();
        b->preAngularVelocity = b->body->getAngularVelocity();
    }
    world->stepSimulation(dt, 0, dt);
    CheckJoints();
    SyncOut();
    DetectContacts();
    Dispatch();
}

}  // namespace physics_detail

// ---------------------------------------------------------------- PhysicsWorld

namespace {

// Room for every collider and body the scene holds, those of inactive objects too (switched on in
// play), and a share more for copies of templates made in play.
physics_detail::SceneContent ContentOf(const Scene& scene) {
    physics_detail::SceneContent n;
    scene.ForEachObject(true, [&](const GameObject& o) {
        ++n.objects;
        for (const auto& c : o.components()) {
            n.bodies += FastCast<Rigidbody>(c.get()) != nullptr;
            n.colliders += FastCast<Collider>(c.get()) != nullptr;
        }
    });
    n.colliders += n.colliders / 4 + 16;
    n.bodies += n.bodies / 4 + 8;
    n.objects += n.objects / 4 + 16;
    return n;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsSettings::Values& settings)
    : PhysicsWorld(scene, settings, ContentOf(scene)) {}

PhysicsWorld::PhysicsWorld(Scene& scene, const PhysicsSettings::Values& settings,
                           const physics_detail::SceneContent& content)
    : scene_(scene), settings_(settings), impl_(std::make_unique<physics_detail::WorldImpl>(*this, content)) {
    impl_->Prepare(content.colliders, content.bodies, content.objects);
    // The scene may already hold live components (the world arrives after they were enabled).
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    scene.ForEachObject(false, [&](const GameObject& o) {
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled())
                continue;
            if (auto* rb = FastCast<Rigidbody>(c.get()))
                bodies.push_back(rb);
            if (auto* col = FastCast<Collider>(c.get()))
                colliders.push_back(col);
        }
    });
    for (Rigidbody* rb : bodies)
        Add(*rb);
    for (Collider* c : colliders)
        Add(*c);
    // Bullet's blocks for what is yet to come: the inactive objects' colliders and bodies and a share
    // more, beyond what the live ones took.
    impl_->RoomInBullet(content.colliders - std::min(content.colliders, colliders.size()),
                        content.bodies - std::min(content.bodies, bodies.size()));
    // The live bodies' first meetings too (a car hitting a figure of many parts).
    impl_->RoomForPairLists(content.bodies);
}

// Destroying impl_ runs the WorldImpl destructor, which clears the components' links to this
// world.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
    impl_->Step(dt);
}

PhysicsWorld* PhysicsWorld::Of(const Scene* scene) {
    return scene ? FastCast<PhysicsWorld>(scene->physics()) : nullptr;
}

PhysicsWorld& PhysicsWorld::Of(const Component& component) {
    Scene& scene = *component.gameObject()->scene();
    scene.runtime()->Module<PhysicsModule>();
    // Components are enabled only in running scenes, and each running scene of a runtime with physics
    // has its world.
    return *Of(&scene);
}

PhysicsWorld& PhysicsWorld::Active() {
    RequireModule<PhysicsModule>();
    // Every running scene of a runtime with physics has its world.
    return *Of(&Runtime::Current().ActiveScene());
}

std::uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}

void PhysicsWorld::SyncTransforms() {
    // Lets moves made by game code take effect in the Bullet world at once, without advancing
    // time.
    impl_->SyncIn();
}

void PhysicsWorld::Add(Collider& c) {
    impl_->AddCollider(c);
}
void PhysicsWorld::Remove(Collider& c) {
    // Passing true has exits sent for the contacts of the collider; the silent variant is for
    // tearing down a scene.
    impl_->RemoveCollider(c, true);
}
void PhysicsWorld::Changed(Collider& c) {
    impl_->ColliderChanged(c);
}
void PhysicsWorld::Add(Rigidbody& rb) {
    impl_->AddBody(rb);
}
void PhysicsWorld::Remove(Rigidbody& rb) {
    impl_->RemoveBody(rb);
}
void PhysicsWorld::Changed(Rigidbody& rb) {
    impl_->BodyChanged(rb);
}

}  // namespace engine
