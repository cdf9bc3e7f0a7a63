// The wheel vehicle's physics step, its boost effects, its ground check and its set-up.
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <cmath>

namespace VehicleBehaviour {

using engine::ForceMode;
using engine::Vec3;

// Torque peaks at 300 at speed 50 and fades to 0 at speed 200, so the motors stop pulling there
// without a separate speed limit.
WheelVehicle::WheelVehicle()
    : motorTorque(std::vector<engine::Keyframe>{{0, 200, 0, 0}, {50, 300, 0, 0}, {200, 0, 0, 0}}) {}

// Refreshes the isGrounded field on the first call in a frame and stops at the first wheel that
// fails. OnPhysicsStep and BoostFunc read the field directly, so they see the result of the latest
// call. With an empty wheels list the answer is true.
bool WheelVehicle::IsGrounded() {
    int frame = static_cast<int>(engine::Time::FrameCount());
    if (lastGroundCheck != frame) {
        lastGroundCheck = frame;
        isGrounded = true;
        for (const auto& ref : wheels) {
            engine::WheelCollider* w = ref.get();
            if (!w || !w->gameObject()->activeSelf() || !w->isGrounded()) {
                isGrounded = false;
                break;
            }
        }
    }
    return isGrounded;
}

// The clamps in these setters apply only to callers that use them; the fields are public and can
// be written directly.
void WheelVehicle::SetSteerAngle(float v) {
    steerAngle = std::clamp(v, 0.0f, 180.0f);
}
void WheelVehicle::SetSteerSpeed(float v) {
    steerSpeed = std::clamp(v, 0.001f, 1.0f);
}
void WheelVehicle::SetDriftIntensity(float v) {
    driftIntensity = std::clamp(v, 0.0f, 2.0f);
}
void WheelVehicle::SetDownforce(float v) {
    downforce = std::clamp(v, 0.0f, 5.0f);
}
void WheelVehicle::SetThrottle(float v) {
    throttle = std::clamp(v, -1.0f, 1.0f);
}
void WheelVehicle::SetJumpVel(float v) {
    jumpVel = std::clamp(v, 1.0f, 1.5f);
}
// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires;
// a maxBoost of -5 leaves 0 as the only value.
void WheelVehicle::SetBoost(float v) {
    boost = std::clamp(v, 0.0f, std::max(maxBoost, 0.0f));
}
void WheelVehicle::SetBoostRegen(float v) {
    boostRegen = std::clamp(v, 0.0f, 1.0f);
}

// Caches the body, the spawn pose and the wheels that the physics step relies on. The body may sit
// on this object or on a parent.
void WheelVehicle::OnStart() {
    if (boostClip && boostSource)
        boostSource->SetClip(boostClip.get());
    engine::Rigidbody* rb = GetComponent<engine::Rigidbody>();
    if (!rb)
        rb = GetComponentInParent<engine::Rigidbody>();
    _rb = engine::Ref<engine::Rigidbody>(rb);
    spawnPosition = transform()->position();
    spawnRotation = transform()->rotation();
    if (_rb && centerOfMass)
        _rb->SetCenterOfMass(centerOfMass->localPosition());
    wheels.clear();
    // The list is rebuilt from the child colliders, so earlier entries are lost; driveWheel and
    // turnWheel are separate lists and are not filled here.
    for (engine::WheelCollider* w : gameObject()->GetComponentsInChildren<engine::WheelCollider>(false)) {
        w->SetMotorTorque(0.0001f);
        wheels.emplace_back(w);
    }
    if (!carSoundManager) {
        // DriftSoundSink is not itself used as an engine object, so the dynamic_cast finds the
        // object behind it for the Ref to hold.
        if (auto* sink = gameObject()->GetComponentInChildren<DriftSoundSink>(true)) {
            carSoundManager = engine::Ref<DriftSoundSink>(sink, dynamic_cast<engine::Object*>(sink));
        }
    }
}

// The order matters: speed is measured first because the keeper, the brake choice, the torque
// curve and the downforce all use it. Without a body the speed is 0 and the forces are skipped,
// but the wheels are still driven.
void WheelVehicle::OnPhysicsStep() {
    engine::Rigidbody* rb = _rb.get();
    // 1. Signed forward speed in game units.
    Vec3 v = rb ? transform()->InverseTransformDirection(rb->velocity()) : Vec3(0.0f);
    // Moving forward at 10 m/s gives 34; rolling backwards gives a negative speed.
    speed = v.z * SpeedFactor;
    // 2-3. The speed keeper: follow the top speed up to the first value of 50 or more, and push back
    // towards it (mass-independent) while grounded and not braking.
    if (speed > maxSpeed && maxSpeed < 50)
        maxSpeed = speed;
    // The target only rises here, and stops once it reaches 50: speeds of 48, 51 and 53 on
    // successive steps leave it at 51. After that, a speed of 45 gets the push.
    if (rb && !handbrake && !outOfFeul && speed < maxSpeed && isGrounded) {
        rb->AddForce(transform()->forward() * 10.0f, ForceMode::Acceleration);
    }
    // 4-6. Steering, brakes, drive.
    for (const auto& w : turnWheel) {
        if (w)
            w->SetSteerAngle(steering);
    }
    // Brakes are cleared on every step so that last step's braking does not linger; the branches
    // below set them again where needed. Motor torque is not cleared.
    for (const auto& w : wheels) {
        if (w)
            w->SetBrakeTorque(0);
    }
    // The handbrake takes precedence over an empty tank, so with the default values both together
    // brake at 1500, not 200.
    if (handbrake || outOfFeul) {
        float brake = handbrake ? brakeForce : FeulBrakeForce;
        for (const auto& w : wheels) {
            if (!w)
                continue;
            w->SetMotorTorque(0.0001f);
            w->SetBrakeTorque(brake);
        }
    } else if (std::abs(speed) >= 4 && engine::math::Sign(speed) != engine::math::Sign(throttle)) {
        // Throttle against the motion brakes; the motors keep what they had.
        for (const auto& w : wheels) {
            // At speed 20 with throttle -0.5 and the default brakeForce, each wheel brakes at 750.
            // Below a speed of 4 the opposing throttle reaches the drive branch instead, which
            // lets the car change direction.
            if (w)
                w->SetBrakeTorque(brakeForce * std::abs(throttle));
        }
    } else if (!driveWheel.empty()) {
        // The total is shared equally by list size, and the empty check above prevents a division
        // by zero. Full throttle at speed 50 with gearing 4 and two drive wheels gives 300 * 4 / 2
        // = 600 each.
        float torque =
            throttle * motorTorque.Evaluate(speed) * diffGearing / static_cast<float>(driveWheel.size());
        for (const auto& w : driveWheel) {
            if (w)
                w->SetMotorTorque(torque);
        }
    }
    // 7. Boost effects.
    BoostFunc();
    // 8. Downforce, signed with the speed.
    if (rb)
        rb->AddForce(-transform()->up() * speed * downforce, ForceMode::Force);
}

// Nothing in this class sets allowBoost back to true, so its owner must do that before boosting
// can show again.
void WheelVehicle::StopBoostParticles() {
    for (const auto& p : boostParticles) {
        allowBoost = false;
        if (p)
            p->Stop();
    }
}

// The first boost particle system stands for the whole set: its playing state decides whether a
// switch is due, so the lists are touched on a change and not on every step. If it is missing,
// only the sound is switched.
void WheelVehicle::BoostFunc() {
    engine::ParticleSystem* first = boostParticles.empty() ? nullptr : boostParticles.front().get();
    if (boosting && allowBoost) {
        if (first && !first->isPlaying()) {
            for (const auto& p : boostParticles) {
                if (p)
                    p->Play();
            }
            for (const auto& p : gasParticles) {
                if (p)
                    p->Stop();
            }
        }
        // Checked apart from the particles, so a clip that runs out during a long boost is started
        // again.
        if (boostSource && !boostSource->isPlaying())
            boostSource->Play();
    } else {
        if (first && first->isPlaying()) {
            for (const auto& p : boostParticles) {
                if (p)
                    p->Stop();
            }
            // Exhaust returns only for a grounded player car, and this is tested only when the
            // flames are being stopped.
            if (isGrounded && isPlayer) {
                for (const auto& p : gasParticles) {
                    if (p)
                        p->Play();
                }
            }
        }
        if (boostSource && boostSource->isPlaying())
            boostSource->Stop();
    }
}

// Binds straight to the data members, so values set through these fields bypass the setters'
// clamps. Running state such as speed, steering, wheels and maxSpeed is not listed.
void WheelVehicle::Describe(engine::Fields& f) {
    f.Field("isPlayer", &WheelVehicle::isPlayer);
    f.Field("driveWheel", &WheelVehicle::driveWheel);
    f.Field("turnWheel", &WheelVehicle::turnWheel);
    f.Field("motorTorque", &WheelVehicle::motorTorque);
    f.Field("diffGearing", &WheelVehicle::diffGearing);
    f.Field("brakeForce", &WheelVehicle::brakeForce);
    f.Field("steerAngle", &WheelVehicle::steerAngle);
    f.Field("steerSpeed", &WheelVehicle::steerSpeed);
    f.Field("driftIntensity", &WheelVehicle::driftIntensity);
    f.Field("centerOfMass", &WheelVehicle::centerOfMass);
    f.Field("downforce", &WheelVehicle::downforce);
    f.Field("throttle", &WheelVehicle::throttle);
    f.Field("handbrake", &WheelVehicle::handbrake);
    f.Field("outOfFeul", &WheelVehicle::outOfFeul);
    f.Field("gasParticles", &WheelVehicle::gasParticles);
    f.Field("allowBoost", &WheelVehicle::allowBoost);
    f.Field("boosting", &WheelVehicle::boosting);
    f.Field("boostParticles", &WheelVehicle::boostParticles);
    f.Field("boostClip", &WheelVehicle::boostClip);
    f.Field("boostSource", &WheelVehicle::boostSource);
    f.Field("carSoundManager", &WheelVehicle::carSoundManager);
    f.Field("jumpVel", &WheelVehicle::jumpVel);
    f.Field("maxBoost", &WheelVehicle::maxBoost);
    f.Field("boost", &WheelVehicle::boost);
    f.Field("boostRegen", &WheelVehicle::boostRegen);
    f.Field("boostForce", &WheelVehicle::boostForce);
}

}  // namespace VehicleBehaviour
