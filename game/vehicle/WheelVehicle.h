// The car's wheeled physics driver: turns the steer angle, throttle and brake flags its owner writes
// into wheel torques and steer angles every physics step, measures the signed forward speed (in game
// units: forward m/s x 3.4), keeps the car near its top speed, presses it to the road, and switches
// the exhaust and boost effects.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "game/vehicle/DriftSoundSink.h"

#include <cstdint>
#include <vector>

namespace VehicleBehaviour {

class WheelVehicle : public engine::Behaviour {
    BRIM_TYPE(WheelVehicle)
  public:
    // Speed is the forward velocity times this.
    static constexpr float SpeedFactor = 3.4f;

    WheelVehicle();

    // ---- fields, in the order the car template lists them ----
    bool isPlayer = true;
    std::vector<engine::Ref<engine::WheelCollider>> driveWheel;
    std::vector<engine::Ref<engine::WheelCollider>> turnWheel;
    bool isGrounded = false;  // cached result of IsGrounded()
    int lastGroundCheck = 0;  // frame of the last IsGrounded() evaluation
    // Torque per unit of throttle by Speed; holds its end values outside the keys.
    engine::AnimationCurve motorTorque;
    float diffGearing = 4;
    float brakeForce = 1500;
    float steerAngle = 30;
    float steerSpeed = 0.2f;
    float driftIntensity = 1;
    engine::Vec3 spawnPosition{0.0f};
    engine::Quat spawnRotation{1, 0, 0, 0};
    engine::Ref<engine::Transform> centerOfMass;
    float downforce = 1;
    float steering = 0;
    float throttle = 0;
    bool handbrake = false;
    bool outOfFeul = false;
    float FeulBrakeForce = 200;
    float speed = 0;
    std::vector<engine::Ref<engine::ParticleSystem>> gasParticles;
    bool allowBoost = true;
    bool boosting = false;
    std::vector<engine::Ref<engine::ParticleSystem>> boostParticles;
    engine::Ref<engine::AudioClip> boostClip;
    engine::Ref<engine::AudioSource> boostSource;
    // The car's sound player (its drift-sound side); found on the car before the first frame if unset.
    engine::Ref<DriftSoundSink> carSoundManager;
    engine::Ref<engine::Rigidbody> _rb;
    std::vector<engine::Ref<engine::WheelCollider>> wheels;
    float maxSpeed = 0;  // the speed keeper's target
    // Tuning values no driving step uses.
    float jumpVel = 1.3f;
    bool drift = false;
    float maxBoost = 10;
    float boost = 10;
    float boostRegen = 0.2f;
    float boostForce = 5000;

    // ---- properties ----
    bool IsPlayer() const { return isPlayer; }
    void SetIsPlayer(bool v) { isPlayer = v; }
    const std::vector<engine::Ref<engine::WheelCollider>>& DriveWheel() const { return driveWheel; }
    const std::vector<engine::Ref<engine::WheelCollider>>& TurnWheel() const { return turnWheel; }
    // Every wheel on an active object on the ground; evaluated at most once per frame.
    bool IsGrounded();
    float DiffGearing() const { return diffGearing; }
    void SetDiffGearing(float v) { diffGearing = v; }
    float BrakeForce() const { return brakeForce; }
    void SetBrakeForce(float v) { brakeForce = v; }
    float SteerAngle() const { return steerAngle; }
    void SetSteerAngle(float v);  // 0..180
    float SteerSpeed() const { return steerSpeed; }
    void SetSteerSpeed(float v);  // 0.001..1
    float DriftIntensity() const { return driftIntensity; }
    void SetDriftIntensity(float v);  // 0..2
    float Downforce() const { return downforce; }
    void SetDownforce(float v);  // 0..5
    float Steering() const { return steering; }
    void SetSteering(float v) { steering = v; }
    float Throttle() const { return throttle; }
    void SetThrottle(float v);  // -1..1
    bool Handbrake() const { return handbrake; }
    void SetHandbrake(bool v) { handbrake = v; }
    bool OutOfFeul() const { return outOfFeul; }
    void SetOutOfFeul(bool v) { outOfFeul = v; }
    float Speed() const { return speed; }
    void SetSpeed(float v) { speed = v; }
    float JumpVel() const { return jumpVel; }
    void SetJumpVel(float v);  // 1..1.5
    bool Drift() const { return drift; }
    void SetDrift(bool v) { drift = v; }
    float MaxBoost() const { return maxBoost; }
    void SetMaxBoost(float v) { maxBoost = v; }
    float Boost() const { return boost; }
    void SetBoost(float v);  // 0..maxBoost
    float BoostRegen() const { return boostRegen; }
    void SetBoostRegen(float v);  // 0..1
    float BoostForce() const { return boostForce; }
    void SetBoostForce(float v) { boostForce = v; }

    // The boost-effect step: boost flames and sound while boosting is allowed, exhaust otherwise.
    void BoostFunc();
    // Boosting no longer allowed, and the boost flames stopped (the finale's end of every boost).
    void StopBoostParticles();

    void OnStart() override;
    void OnPhysicsStep() override;

    static void Describe(engine::Fields& f);
};

}  // namespace VehicleBehaviour
