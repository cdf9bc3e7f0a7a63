// Rigid bodies: mass, drag, gravity, kinematic motion, centre of mass, velocities and forces.
// The body's colliders are those on its object and on children that have no body of their own.
// Angles: angular velocity in radians per second, world axes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
struct WorldImpl;
}  // namespace physics_detail

// How AddForce and its relatives act:
//  Force           a force in newtons over the next step (mass matters);
//  Acceleration    an acceleration over the next step (mass does not matter);
//  Impulse         an impulse in newton seconds, at once (mass matters);
//  VelocityChange  a change of velocity, at once (mass does not matter).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody final : public Component {
    BRIM_TYPE(Rigidbody)
  public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    // At least 1e-7.
    void SetMass(float mass);
    // Linear drag: the velocity decays as dv/dt = -drag * v.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    // Kinematic bodies are moved by their Transform (or MovePosition/MoveRotation), not by forces,
    // and push dynamic bodies out of their way.
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);

    // Centre of mass in the object's local space; computed from the colliders unless set.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    // Back to the centre computed from the colliders.
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;
    // Diagonal of the inertia tensor about the centre of mass (body axes).
    Vec3 inertiaTensor() const;

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& w);
    // Velocity of the body at a world point (including rotation).
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    // Pose of the body's object.
    Vec3 position() const;
    Quat rotation() const;
    // Kinematic: the pose to reach by the next step (contacts see the motion); dynamic: a teleport.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    // A push away from position that falls off linearly to 0 at radius (radius 0: no falloff).
    // upwardsModifier lowers the explosion centre by that many metres for the direction, which
    // lifts bodies more. Bodies beyond the radius are untouched.
    void AddExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(Fields& f);

    // The physics module's record of this component (null while it is not in a world).
    physics_detail::BodyRec* PhysicsRecord() const { return rec_; }

  private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    physics_detail::BodyRec* Body() const;
    void PropsChanged();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool customCenterOfMass_ = false;
    Vec3 centerOfMass_{0.0f};
    // Held while the body is not in a world; handed over when it joins one.
    Vec3 pendingVelocity_{0.0f};
    Vec3 pendingAngularVelocity_{0.0f};

    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace engine
