#include "game/ai/CarDriver.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/ai/AIController.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

#include <cmath>

using engine::Vec3;
using Wrenfold::Brimstack::Manager::LevelManager;
namespace math = engine::math;
namespace tween = engine::tween;

namespace {
// A catch-up burst fires while the car heads within this many degrees of the player's heading and is
// farther than this from the player.
constexpr float kCatchUpAngle = 30;
constexpr float kCatchUpDistance = 15;
constexpr float kCatchUpTime = 1;
constexpr float kCatchUpBoost = 1.1f;
constexpr float kStartBoost = 1.5f;
// The armed chaser accelerates this many times faster.
constexpr float kChaserAcceleration = 3.75f;
// Reversing the turn direction snaps the yaw rate to this many degrees per second first.
constexpr float kTurnSnap = 20;
constexpr float kDeg2Rad = 0.017453292f;
// Boost lockout and how long the raised maximum lasts (real time).
constexpr float kBoostLockout = 0.5f;
constexpr float kBoostDuration = 2;
constexpr float kSlowCarSpeed = 17;

// Towards 0 by `by`, never past it: a value smaller than one step's decay ends at 0 (instead of being
// pushed across 0 and back, where it would stay for good).
float Decay(float v, float by) {
    return engine::math::MoveTowards(v, 0.0f, by);
}
}  // namespace

void CarDriver::OnCreate() {
    carRigidbody = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
    aiController =
        engine::Ref<Wrenfold::Brimstack::AIController>(GetComponent<Wrenfold::Brimstack::AIController>());
    boostValue = kStartBoost;
}

void CarDriver::OnPhysicsStep() {
    if (stopped)
        return;
    engine::Rigidbody* body = carRigidbody.get();
    if (!body)
        return;
    const float dt = engine::Time::DeltaTime();
    CatchUpCheck();
    Accelerate(dt);
    Vec3 v = transform()->forward() * speed;
    if (startSpeedUpTime > 0) {
        v *= boostValue;
        startSpeedUpTime -= dt;
    }
    // Race cars are pushed and keep their momentum; traffic moves exactly at the driven speed.
    auto* ai = aiController.get();
    if (ai && ai->raceCar) {
        body->SetVelocity(body->velocity() + v * dt);
    } else {
        body->SetVelocity(v);
    }
    Turn(dt);
    float factor = speedMax != 0 ? math::Clamp(1 - speed / speedMax, 0.75f, 1.0f) : 1.0f;
    turnSpeed = math::Clamp(turnSpeed, -turnSpeedMax, turnSpeedMax);
    Vec3 w = body->angularVelocity();
    body->SetAngularVelocity(Vec3(w.x, factor * turnSpeed * kDeg2Rad, w.z));
}

void CarDriver::CatchUpCheck() {
    if (startSpeedUpTime >= 0)
        return;
    LevelManager* lm = LevelManager::Instance();
    auto* player = lm ? lm->PlayerController() : nullptr;
    if (!player)
        return;
    engine::Transform& me = *transform();
    engine::Transform& them = *player->transform();
    // Ahead of the player or behind it alike.
    if (math::Angle(me.forward(), them.forward()) < kCatchUpAngle &&
        math::Distance(me.position(), them.position()) > kCatchUpDistance) {
        startSpeedUpTime = kCatchUpTime;
        boostValue = kCatchUpBoost;
    }
}

void CarDriver::Accelerate(float dt) {
    if (forwardAmount > 0) {
        float gain = forwardAmount * acceleration * dt;
        auto* ai = aiController.get();
        if (ai && ai->ambulance && ai->raceCar)
            gain *= kChaserAcceleration;
        speed += gain;
    } else if (forwardAmount == 0) {
        speed = Decay(speed, idleSlowdown * dt);
    }
    // A negative amount holds the speed.
    speed = math::Clamp(speed, speedMin, speedMax);
}

void CarDriver::Turn(float dt) {
    if (speed < 0)
        turnAmount = -turnAmount;
    if (turnAmount == 0 || std::isnan(turnAmount)) {
        turnSpeed = Decay(turnSpeed, turnIdleSlowdown * dt);
        if (turnSpeed > -1 && turnSpeed < 1)
            turnSpeed = 0;
        return;
    }
    if ((turnSpeed < 0 && turnAmount > 0) || (turnSpeed > 0 && turnAmount < 0))
        turnSpeed = turnAmount * kTurnSnap;
    turnSpeed += turnAmount * turnSpeedAcceleration * dt;
}

void CarDriver::Boost(float amount) {
    if (recentlyBoosted)
        return;
    recentlyBoosted = true;
    tween::DelayedCall(kBoostLockout, [this] { recentlyBoosted = false; }).BindTo(this);
    float before = speedMax;
    speedMax *= 1 + amount;
    if (engine::Rigidbody* body = carRigidbody.get()) {
        body->SetVelocity(body->velocity() * (1 + amount));
        if (speed < kSlowCarSpeed)
            body->SetVelocity(body->velocity() * (1 + amount / 3));
    }
    tween::DelayedCall(kBoostDuration, [this, before] { speedMax = before; }).BindTo(this);
}

void CarDriver::StopCompletely(float duration) {
    turnSpeed = 0;
    turnSpeedMax = 0;
    tween::To([this] { return speed; }, [this](float s) { speed = s; }, 0.0f, duration)
        .SetEase(engine::tween::Ease::OutQuint)
        .BindTo(this)
        .OnComplete([this] {
            if (engine::Rigidbody* body = carRigidbody.get())
                body->SetVelocity(Vec3(0.0f));
            stopped = true;
            if (auto* source = GetComponent<engine::AudioSource>())
                source->Stop();
        });
}
