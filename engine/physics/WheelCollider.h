// Wheel colliders: a wheel on a suspension, simulated on ray casts and pushing the rigid body it
// hangs from. The suspension travels along the wheel object's down axis from the mount point
// (object position + center) by suspensionDistance; tyre grip follows two friction curves.
// Slips are sliding speeds in m/s: forward, the tyre's surface speed minus the ground speed (positive
// when the wheel spins faster than the road passes); sideways, the ground speed across the wheel. A
// tyre that holds grips up to the peak of its curve; a sliding one grips as the curve gives at its
// sliding speed.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// Suspension spring: force per metre away from the target position, damping per m/s, and the
// rest point as a share of the travel (0 fully extended, 1 fully compressed). The wheel carries
// its share of the body's weight at the target position, so a resting car settles there.
struct SuspensionSpring {
    float spring = 20000.0f;
    float damper = 2000.0f;
    float targetPosition = 0.5f;
    static void Describe(FieldBuilder<SuspensionSpring>& f);
    bool operator==(const SuspensionSpring&) const = default;
};

// Grip against slip: rises smoothly from 0 to (extremumSlip, extremumValue), eases to
// (asymptoteSlip, asymptoteValue) and stays there. Values are shares of the wheel's load; stiffness
// scales the whole curve (0: no grip).
struct WheelFrictionCurve {
    float extremumSlip = 0.5f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 1.5f;
    float asymptoteValue = 0.75f;
    float stiffness = 1.0f;
    // Grip at a slip (its magnitude), stiffness included.
    float Evaluate(float slip) const;
    static void Describe(FieldBuilder<WheelFrictionCurve>& f);
    bool operator==(const WheelFrictionCurve&) const = default;
};

struct WheelHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f, 1.0f, 0.0f};
    Vec3 forwardDir{0.0f, 0.0f, 1.0f};
    Vec3 sidewaysDir{1.0f, 0.0f, 0.0f};
    // Suspension force on the ground (newtons).
    float force = 0.0f;
    float forwardSlip = 0.0f;
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

class WheelCollider final : public Collider {
    BRIM_TYPE(WheelCollider)
  public:
    // Settings (content fields).
    Vec3 center{0.0f};
    float radius = 0.4f;
    float mass = 20.0f;
    // Torque slowing the free wheel per rad/s of spin.
    float wheelDampingRate = 0.25f;
    float suspensionDistance = 0.3f;
    // Height of the point where the tyre forces act above the contact point (0: at the contact).
    float forceAppPointDistance = 0.0f;
    SuspensionSpring suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.3f, 1.0f, 1.0f, 0.7f, 1.0f};

    // Drive inputs, held until changed. Torques in newton metres; the steer angle in degrees about
    // the wheel's up axis (positive turns right).
    float motorTorque() const { return motorTorque_; }
    void SetMotorTorque(float t) { motorTorque_ = t; }
    float brakeTorque() const { return brakeTorque_; }
    // Never negative.
    void SetBrakeTorque(float t) { brakeTorque_ = t < 0 ? 0 : t; }
    float steerAngle() const { return steerAngle_; }
    void SetSteerAngle(float degrees) { steerAngle_ = degrees; }

    // Results of the last physics step.
    bool isGrounded() const { return grounded_; }
    float rpm() const;
    float angularVelocity() const { return omega_; }
    // The weight this wheel carries at rest (kg).
    float sprungMass() const { return sprungMass_; }
    // Centre and rotation of the wheel (steered and spinning), for the visible model.
    void GetWorldPose(Vec3& position, Quat& rotation) const;
    // The ground contact of the last step; false when the wheel is in the air.
    bool GetGroundHit(WheelHit& hit) const;
    // The mount point and the suspension axis in world space.
    Vec3 MountPoint() const;

    ShapeDesc Shape() const override;
    static void Describe(Fields& f);

  private:
    friend struct physics_detail::WorldImpl;
    float motorTorque_ = 0.0f;
    float brakeTorque_ = 0.0f;
    float steerAngle_ = 0.0f;

    bool grounded_ = false;
    WheelHit hit_;
    float omega_ = 0.0f;      // spin, rad/s (positive rolls forward)
    float spinAngle_ = 0.0f;  // degrees, 0..360
    float extension_ = 0.0f;  // distance of the wheel centre below the mount point
    float sprungMass_ = 0.0f;
    float slipF_ = 0.0f;  // sliding speeds the grip could not cancel in the last step
    float slipS_ = 0.0f;
    bool poseValid_ = false;
};

}  // namespace engine
