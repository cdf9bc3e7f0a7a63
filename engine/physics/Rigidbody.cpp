// Rigid bodies: they join their scene's world when enabled and leave it when disabled or destroyed;
// forces, velocities and mass properties go through to the Bullet body the world keeps for them.
#include "engine/core/Log.h"
#include "engine/physics/detail/World.h"

#include <algorithm>

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

// Calls RemoveBody on the world's implementation directly, where OnDisable and OnDestroy go
// through PhysicsWorld::Remove; a null world_ means there is nothing to leave.
Rigidbody::~Rigidbody() {
    if (world_)
        world_->impl().RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Of(*this).Add(*this);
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

// The mass, drag, gravity and kinematic setters store their value first and then call this, so the
// world sees the new state. Outside a world the field alone keeps it.
void Rigidbody::PropsChanged() {
    if (world_)
        world_->Changed(*this);
}

void Rigidbody::SetMass(float mass) {
    // Zero and negative masses become 1e-7, because Bullet treats a mass of zero as a static body.
    mass_ = std::max(mass, 1e-7f);
    PropsChanged();
}

void Rigidbody::SetDrag(float drag) {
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

// The record's centre includes the object's scale, so it is divided out per axis: 3 at a scale of
// 2 gives 1.5. An axis scaled to zero yields 0 instead of a division by zero. Without a record
// only a custom centre is known, otherwise the origin.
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
    // A record implies a world, so world_ needs no check of its own here.
    if (rec_)
        world_->impl().RebuildBody(*rec_);
}

void Rigidbody::ResetCenterOfMass() {
    // centerOfMass_ keeps its old value, which is ignored while the flag is false.
    customCenterOfMass_ = false;
    if (rec_)
        world_->impl().RebuildBody(*rec_);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (rec_)
        return ToGlm(rec_->body->getCenterOfMassPosition());
    return transform()->TransformPoint(centerOfMass());
}

Vec3 Rigidbody::inertiaTensor() const {
    if (rec_)
        return rec_->inertiaPerMass * mass_;
    // Without a record this is the inertia of a solid cube of side 1, m/12 * (1 + 1) = m/6; a mass
    // of 3 gives 0.5 per axis.
    return Vec3(mass_ / 6.0f);
}

Vec3 Rigidbody::velocity() const {
    if (rec_)
        return ToGlm(rec_->body->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
    if (!rec_) {
        pendingVelocity_ = v;
        return;
    }
    if (rec_->kinematic)
        return;  // a kinematic body moves only where its Transform goes
    rec_->body->setLinearVelocity(ToBt(v));
    // Only a nonzero velocity wakes the body, so zeroing a sleeping one leaves it asleep.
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

// Linear velocity plus spin cross the arm from the centre of mass: a spin of (0, 2, 0) at an arm
// of (3, 0, 0) adds (0, 0, -6).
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

void Rigidbody::MovePosition(const Vec3& p) {
    transform()->SetPosition(p);
}
void Rigidbody::MoveRotation(const Quat& q) {
    transform()->SetRotation(q);
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    // Unlike a velocity, a force given outside a world is dropped, not held for later.
    if (!rec_ || rec_->kinematic)
        return;
    btRigidBody& b = *rec_->body;
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(ToBt(f));
            break;
        case ForceMode::Acceleration:
            // Bullet divides by the mass again, so it cancels: 10 at mass 2 is applied as 20 N and
            // still accelerates by 10.
            b.applyCentralForce(ToBt(f * mass_));
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(ToBt(f));
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + ToBt(f));
            break;
    }
    // Wakes the body even when the force is zero, unlike SetVelocity.
    b.activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) {
    AddForce(transform()->TransformDirection(f), mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
    if (!rec_ || rec_->kinematic)
        return;
    btRigidBody& b = *rec_->body;
    // Bullet takes the arm from the centre of mass in world axes, not the world point itself.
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
            // The centre of mass changes velocity by exactly f, and the arm adds spin on top.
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
        btMatrix3x3 basis = b.getWorldTransform().getBasis();
        // The inertia is diagonal only in body axes, so the vector is turned into them, scaled per
        // axis and turned back. The transpose serves as the inverse because the basis is a
        // rotation.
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
            // Adds to the spin directly, so inertia plays no part and inertiaTimes is not needed.
            b.setAngularVelocity(b.getAngularVelocity() + ToBt(t));
            break;
    }
    b.activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& t, ForceMode mode) {
    AddTorque(transform()->TransformDirection(t), mode);
}

void Rigidbody::AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!rec_ || rec_->kinematic)
        return;
    Vec3 com = worldCenterOfMass();
    // Range and falloff use the real explosion centre; upwardsModifier changes only the direction
    // below.
    float dist = glm::length(com - position);
    if (radius > 0 && dist > radius)
        return;
    // At distance 4 of radius 10 the factor is 0.6, so a force of 100 pushes with 60. A radius of
    // zero or less gives full force at any distance.
    float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
    Vec3 dir = com - (position - math::kUp * upwardsModifier);
    float len = glm::length(dir);
    // When the centre of mass coincides with the lowered explosion centre there is no direction to
    // normalize, so the push goes straight up.
    dir = len > 1e-6f ? dir / len : math::kUp;
    AddForce(dir * (force * falloff), mode);
}

bool Rigidbody::IsSleeping() const {
    // False outside a world, and also for a body that is merely waiting to be deactivated.
    return rec_ && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    // Bullet's setActivationState does not replace DISABLE_DEACTIVATION, so without this test such
    // a body would lose its velocity yet stay awake.
    if (!rec_ || rec_->kinematic || rec_->body->getActivationState() == DISABLE_DEACTIVATION)
        return;
    // Cleared so that the body does not resume its old motion when it wakes.
    rec_->body->setLinearVelocity(btVector3(0, 0, 0));
    rec_->body->setAngularVelocity(btVector3(0, 0, 0));
    rec_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (rec_)
        rec_->body->activate(true);
}

// Lists the five plain settings; the custom centre of mass and the pending velocities are not
// among them.
void Rigidbody::Describe(Fields& f) {
    f.Field("mass", &Rigidbody::mass_);
    f.Field("drag", &Rigidbody::drag_);
    f.Field("angularDrag", &Rigidbody::angularDrag_);
    f.Field("useGravity", &Rigidbody::useGravity_);
    f.Field("isKinematic", &Rigidbody::isKinematic_);
}

}  // namespace engine
