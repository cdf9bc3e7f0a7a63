// The physics components: colliders, rigid bodies and materials. They join their scene's world
// when enabled and leave it when disabled or destroyed; the world does the work.
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/detail/World.h"

#include <algorithm>

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

// ---------------------------------------------------------------- materials

const PhysicsMaterial& PhysicsMaterial::Default() {
    // Built on the first call and shared by all callers for the rest of the program, hence the
    // const reference.
    static const PhysicsMaterial m;
    return m;
}

// When the two materials ask for different rules, the enumerator with the larger value wins, so
// the order in which PhysicsMaterialCombine declares its values matters. Swapping the two sides
// gives the same result. For 0.2 and 0.6, Average gives 0.4, Minimum 0.2, Multiply 0.12 and
// Maximum 0.6.
float PhysicsMaterial::Combine(float a, PhysicsMaterialCombine ra, float b, PhysicsMaterialCombine rb) {
    switch (std::max(ra, rb)) {
        case PhysicsMaterialCombine::Average:
            return (a + b) * 0.5f;
        case PhysicsMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicsMaterialCombine::Multiply:
            return a * b;
        case PhysicsMaterialCombine::Maximum:
            return std::max(a, b);
    }
    // Reached only by a value outside the four enumerators, which is treated as Average.
    return (a + b) * 0.5f;
}

void PhysicsMaterial::Describe(Fields& f) {
    f.Field("friction", &PhysicsMaterial::friction);
    f.Field("bounciness", &PhysicsMaterial::bounciness);
    f.Field("frictionCombine", &PhysicsMaterial::frictionCombine);
    f.Field("bounceCombine", &PhysicsMaterial::bounceCombine);
}

// ---------------------------------------------------------------- colliders

namespace {
// Null when the component has no object or its scene yields no world; OnEnable then leaves the
// component unregistered.
PhysicsWorld* WorldOf(const Component& c) {
    GameObject* o = c.gameObject();
    return o ? PhysicsWorld::Of(o->scene()) : nullptr;
}
}  // namespace

// The world's record points back at this collider, so a collider that still has a world must be
// taken out before its memory goes.
Collider::~Collider() {
    if (world_)
        world_->impl().RemoveCollider(*this, false);
}

void Collider::OnEnable() {
    if (PhysicsWorld* w = WorldOf(*this))
        w->Add(*this);
}

void Collider::OnDisable() {
    if (world_)
        world_->Remove(*this);
}

void Collider::OnDestroy() {
    if (world_)
        world_->Remove(*this);
}

// The flag decides how the collider is represented, not just how it is reported: DetectTriggers
// expects a trigger's object to be a ghost object. A flip therefore goes through ShapeChanged, and
// setting the same value again costs nothing.
void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_)
        return;
    isTrigger_ = trigger;
    ShapeChanged();
}

void Collider::SetMaterial(PhysicsMaterial* material) {
    material_ = Ref<PhysicsMaterial>(material);
    MaterialChanged();
}

// Testing rec_ alone is enough, because a record exists only while world_ is set. Keep that true
// wherever either pointer changes.
void Collider::MaterialChanged() {
    if (rec_)
        world_->impl().ReadMaterial(*rec_);
}

// Setters store the new value before calling this, so the world finds it when it calls Shape().
// Without a world the value is simply kept.
void Collider::ShapeChanged() {
    if (world_)
        world_->Changed(*this);
}

// With a record, the answer is the body the collider is really part of in the simulation, null if
// it has none. Only without a record is the hierarchy searched.
Rigidbody* Collider::attachedRigidbody() const {
    if (rec_)
        return rec_->body ? rec_->body->rb : nullptr;
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

// World-space box around the collider. If a Bullet shape exists, it is asked for its box at the
// simulated pose; otherwise the size is estimated from the ShapeDesc and the Transform's scale.
Bounds Collider::bounds() const {
    const Transform& t = *transform();
    ShapeDesc d = Shape();
    if (rec_ && rec_->shape) {
        btTransform pose;
        if (rec_->object) {
            pose = rec_->object->getWorldTransform();
        } else if (rec_->body && rec_->childIndex >= 0) {
            // The child transform is relative to the body, so the body's pose must be the left
            // factor. An unrotated body at x = 5 with a child at x = 1 puts the shape at x = 6.
            pose = rec_->body->body->getWorldTransform() *
                   rec_->body->compound->getChildTransform(rec_->childIndex);
        } else {
            // The shape belongs to neither an object of its own nor a compound, so the Transform
            // supplies the pose.
            pose = btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(d.center)));
        }
        btVector3 lo, hi;
        rec_->shape->getAabb(pose, lo, hi);
        // Bullet pads boxes by the collision margin; report the shape itself.
        btVector3 pad(rec_->shape->getMargin(), rec_->shape->getMargin(), rec_->shape->getMargin());
        if (d.kind == ShapeKind::Box) {
            lo += pad;
            hi -= pad;
        }
        return Bounds::FromMinMax(ToGlm(lo), ToGlm(hi));
    }
    // Mirrored objects have negative scale; the absolute value keeps the sizes positive.
    Vec3 s = glm::abs(t.lossyScale());
    Vec3 size{0.0f};
    switch (d.kind) {
        case ShapeKind::Box:
            size = glm::abs(d.size) * s;
            break;
        case ShapeKind::Sphere:
        case ShapeKind::Wheel:
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1, 2, 3) gives 3 on each side.
            size = Vec3(2 * d.radius * std::max({s.x, s.y, s.z}));
            break;
        case ShapeKind::Capsule: {
            size = Vec3(2 * d.radius);
            // The diameter fills all axes first, then the height replaces it along the capsule's
            // own axis. Radius 0.5, height 2 and direction 1 give (1, 2, 1) before scaling.
            size[std::clamp(d.direction, 0, 2)] = d.height;
            size *= s;
            break;
        }
        case ShapeKind::Mesh:
            if (d.mesh) {
                Bounds local = d.mesh->bounds();
                // Starts as an empty box at the transformed centre and grows over the eight
                // transformed corners, so rotation is included. The three low bits of i choose the
                // signs: i = 5 is +x, -y, +z.
                Bounds out{t.TransformPoint(local.center), Vec3(0.0f)};
                for (int i = 0; i < 8; ++i) {
                    Vec3 corner =
                        local.center + local.extents() * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
                    out.Encapsulate(t.TransformPoint(corner));
                }
                return out;
            }
            // Without a mesh the size stays zero and the result is a single point.
            break;
    }
    // A wheel's place comes from its own pose rather than from the centre setting. The cast relies
    // on WheelCollider being the only class that reports ShapeKind::Wheel.
    if (d.kind == ShapeKind::Wheel) {
        Vec3 p;
        Quat q;
        static_cast<const WheelCollider*>(this)->GetWorldPose(p, q);
        return {p, size};
    }
    return {t.TransformPoint(d.center), size};
}

// Fields common to all colliders; each Describe of a concrete collider below calls this before
// adding its own.
void Collider::DescribeCollider(Fields& f) {
    f.Field("isTrigger", &Collider::isTrigger_);
    f.Field("material", &Collider::material_);
}

void BoxCollider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}
void BoxCollider::SetSize(const Vec3& s) {
    size_ = s;
    ShapeChanged();
}
// Values are in the object's local units, without its scale; bounds() multiplies the scale in
// itself.
ShapeDesc BoxCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Box;
    d.center = center_;
    d.size = size_;
    return d;
}
void BoxCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("center", &BoxCollider::center_);
    f.Field("size", &BoxCollider::size_);
}

void SphereCollider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}
void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
ShapeDesc SphereCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Sphere;
    d.center = center_;
    d.radius = radius_;
    return d;
}
void SphereCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("center", &SphereCollider::center_);
    f.Field("radius", &SphereCollider::radius_);
}

void CapsuleCollider::SetCenter(const Vec3& c) {
    center_ = c;
    ShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    // A bad axis is refused outright rather than clamped, so the capsule keeps its previous
    // direction and the world is not told.
    if (axis < 0 || axis > 2) {
        Log::Warningf("CapsuleCollider on '{}': direction {} is not 0, 1 or 2; ignored", gameObject()->Path(),
                      axis);
        return;
    }
    direction_ = axis;
    ShapeChanged();
}
ShapeDesc CapsuleCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Capsule;
    d.center = center_;
    d.radius = radius_;
    // The height includes both round ends, so it cannot be less than the diameter: radius 1 with
    // height 1.5 yields 2, a sphere. height_ itself is untouched, so a smaller radius later brings
    // the requested height back.
    d.height = std::max(height_, 2 * radius_);
    // Describe exposes direction_ directly, past the check in SetDirection, so the range is
    // enforced again here.
    d.direction = std::clamp(direction_, 0, 2);
    return d;
}
void CapsuleCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("center", &CapsuleCollider::center_);
    f.Field("radius", &CapsuleCollider::radius_);
    f.Field("height", &CapsuleCollider::height_);
    f.Field("direction", &CapsuleCollider::direction_);
}

// The collider shares ownership of the mesh, and each ShapeDesc from Shape() holds another share.
// Null is accepted.
void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}
ShapeDesc MeshCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Mesh;
    d.mesh = mesh_;
    return d;
}
void MeshCollider::Describe(Fields& f) {
    DescribeCollider(f);
    f.Field("mesh", &MeshCollider::mesh_);
}

// ---------------------------------------------------------------- rigid bodies

Rigidbody::~Rigidbody() {
    // The body's record points back at this component, as contact events read it, so it must not
    // outlive it.
    if (world_)
        world_->impl().RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = WorldOf(*this))
        w->Add(*this);
}

void Rigidbody::OnDisable() {
    if (world_)
        world_->Remove(*this);
}

void Rigidbody::OnDestroy() {
    if (world_)
        world_->Remove(*this);
}

physics_detail::BodyRec* Rigidbody::Body() const {
    return rec_;
}

void Rigidbody::PropsChanged() {
    if (world_)
        world_->Changed(*this);
}

void Rigidbody::SetMass(float mass) {
    // Bullet takes a mass of zero to mean a static body, so the mass is kept above it: SetMass(0)
    // stores 1e-7.
    mass_ = std::max(mass, 1e-7f);
    PropsChanged();
}

void Rigidbody::SetDrag(float drag) {
    // Negative drag would speed the body up, so it becomes zero.
    drag_ = std::max(drag, 0.0f);
    PropsChanged();
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.0f);
    PropsChanged();
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    PropsChanged();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == isKinematic_)
        return;
    isKinematic_ = kinematic;
    PropsChanged();
}

// The record keeps the centre with the object's scale applied, so it is divided out again: 3 at
// scale 2 returns 1.5. An axis with zero scale returns 0 instead of dividing by it.
Vec3 Rigidbody::centerOfMass() const {
    if (!rec_)
        return customCenterOfMass_ ? centerOfMass_ : Vec3(0.0f);
    Vec3 s = transform()->lossyScale();
    Vec3 c = rec_->com;
    return {s.x != 0 ? c.x / s.x : 0.0f, s.y != 0 ? c.y / s.y : 0.0f, s.z != 0 ? c.z / s.z : 0.0f};
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
    customCenterOfMass_ = true;
    centerOfMass_ = local;
    // Goes straight to RebuildBody instead of through PropsChanged. Without a record the stored
    // values are all that changes.
    if (rec_)
        world_->impl().RebuildBody(*rec_);
}

void Rigidbody::ResetCenterOfMass() {
    customCenterOfMass_ = false;
    if (rec_)
        world_->impl().RebuildBody(*rec_);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (rec_)
        return ToGlm(rec_->body->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass());
}

// Diagonal inertia along the body's axes, kept per unit of mass so that it follows mass_. Without
// a record the answer is that of a solid unit cube, mass / 6: a mass of 12 gives 2 per axis.
Vec3 Rigidbody::inertiaTensor() const {
    if (rec_)
        return rec_->inertiaPerMass * mass_;
    return Vec3(mass_ / 6.0f);
}

Vec3 Rigidbody::velocity() const {
    if (rec_)
        return ToGlm(rec_->body->getLinearVelocity());
    return pendingVelocity_;
}

// Without a record the value is parked in pendingVelocity_, where velocity() finds it.
void Rigidbody::SetVelocity(const Vec3& v) {
    if (!rec_) {
        pendingVelocity_ = v;
        return;
    }
    if (rec_->kinematic)
        return;  // a kinematic body moves only where its Transform goes
    rec_->body->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so a real velocity has to wake it. Setting zero leaves
    // a sleeper asleep.
    if (v != Vec3(0.0f))
        rec_->body->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    if (rec_)
        return ToGlm(rec_->body->getAngularVelocity());
    return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (!rec_) {
        pendingAngularVelocity_ = w;
        return;
    }
    if (rec_->kinematic)
        return;
    rec_->body->setAngularVelocity(ToBt(w));
    if (w != Vec3(0.0f))
        rec_->body->activate(true);
}

// Linear velocity plus spin cross offset from the centre of mass. Spin (0, 0, 2) at offset (3, 0,
// 0) adds (0, 6, 0). Despite its name, getVelocityInLocalPoint takes that offset in world axes.
Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    if (!rec_)
        return pendingVelocity_ + glm::cross(pendingAngularVelocity_, worldPoint - worldCenterOfMass());
    const btRigidBody& b = *rec_->body;
    return ToGlm(b.getVelocityInLocalPoint(ToBt(worldPoint) - b.getCenterOfMassPosition()));
}

Vec3 Rigidbody::position() const {
    return transform()->position();
}
Quat Rigidbody::rotation() const {
    return transform()->rotation();
}

// Writes the Transform only; the Bullet body is not touched here.
void Rigidbody::MovePosition(const Vec3& p) {
    transform()->SetPosition(p);
}
void Rigidbody::MoveRotation(const Quat& q) {
    transform()->SetRotation(q);
}

// Force and Acceleration act over the coming step, Impulse and VelocityChange at once. The
// acceleration modes cancel the mass: 3 on a mass of 2 applies a force of 6, which accelerates by
// 3. Calls without a record or on a kinematic body are dropped, not stored for later.
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    if (!rec_ || rec_->kinematic)
        return;
    btRigidBody& b = *rec_->body;
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            b.applyCentralForce(ToBt(f * mass_));
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(f));
            break;
    }
    b.activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) {
    AddForce(transform()->TransformDirection(f), mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    if (!rec_ || rec_->kinematic)
        return;
    btRigidBody& b = *rec_->body;
    // Bullet expects the point as an offset from the centre of mass, in world axes.
    btVector3 rel = ToBt(p) - b.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b.applyForce(ToBt(f), rel);
            break;
        case ForceMode::Acceleration:
            b.applyForce(ToBt(f * mass_), rel);
            break;
        case ForceMode::Impulse:
            b.applyImpulse(ToBt(f), rel);
            break;
        case ForceMode::VelocityChange:
            // Uses an impulse, unlike AddForce, so that Bullet also works out the spin from the
            // offset. With mass 4, a change of 1 becomes an impulse of 4.
            b.applyImpulse(ToBt(f * mass_), rel);
            break;
    }
    b.activate(true);
}

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
    if (!rec_ || rec_->kinematic)
        return;
    btRigidBody& b = *rec_->body;
    // Acceleration modes scale by the inertia about the torque's axis (world frame).
    auto inertiaTimes = [&](const Vec3& v) {
        // The inertia is diagonal only in the body's axes, so the vector is turned into them,
        // scaled per axis and turned back. The transpose serves as the inverse because the basis
        // is a pure rotation. For a body turned 90 degrees about Z, a torque about world X uses
        // the inertia of its local Y.
        btMatrix3x3 basis = b.getWorldTransform().getBasis();
        btVector3 local = basis.transpose() * ToBt(v);
        btVector3 scaled = local * ToBt(rec_->inertiaPerMass * mass_);
        return basis * scaled;
    };
    switch (mode) {
        case ForceMode::Force:
            b.applyTorque(ToBt(t));
            break;
        case ForceMode::Acceleration:
            b.applyTorque(inertiaTimes(t));
            break;
        case ForceMode::Impulse:
            b.applyTorqueImpulse(ToBt(t));
            break;
        case ForceMode::VelocityChange:
            // The change in spin is given directly, so no inertia is needed.
            b.setAngularVelocity(b.getAngularVelocity() + ToBt(t));
            break;
    }
    b.activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& t, ForceMode mode) {
    AddTorque(transform()->TransformDirection(t), mode);
}

// Strength falls linearly with the distance from the centre of mass to the true position: radius
// 10, distance 4 and force 100 push with 60. A radius of zero or less means full strength at any
// distance.
void Rigidbody::AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!rec_ || rec_->kinematic)
        return;
    Vec3 com = worldCenterOfMass();
    float dist = glm::length(com - position);
    if (radius > 0 && dist > radius)
        return;
    float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
    // Only the direction uses the lowered origin, so a positive upwardsModifier tilts the push
    // upwards without changing the falloff.
    Vec3 dir = com - (position - math::kUp * upwardsModifier);
    float len = glm::length(dir);
    // With the centre of mass on the lowered origin there is no direction to normalise, so the
    // push goes straight up.
    dir = len > 1e-6f ? dir / len : math::kUp;
    AddForce(dir * (force * falloff), mode);
}

bool Rigidbody::IsSleeping() const {
    return rec_ && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    // Bullet's setActivationState does not override DISABLE_DEACTIVATION; going on would stop such
    // a body without putting it to sleep.
    if (!rec_ || rec_->kinematic || rec_->body->getActivationState() == DISABLE_DEACTIVATION)
        return;
    // Velocities are cleared first, or the body would resume its old motion on waking.
    rec_->body->setLinearVelocity(btVector3(0, 0, 0));
    rec_->body->setAngularVelocity(btVector3(0, 0, 0));
    rec_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (rec_)
        rec_->body->activate(true);
}

// Custom centre of mass and velocities are not among the described fields.
void Rigidbody::Describe(Fields& f) {
    f.Field("mass", &Rigidbody::mass_);
    f.Field("drag", &Rigidbody::drag_);
    f.Field("angularDrag", &Rigidbody::angularDrag_);
    f.Field("useGravity", &Rigidbody::useGravity_);
    f.Field("isKinematic", &Rigidbody::isKinematic_);
}

}  // namespace engine
