/*
 * Runs a truck that changes between two routes according to the player's side of a centre
 * transform, then plays out a crash once the player is behind it. Activate sets up the references,
 * route and speed before waking the object, and OnFrame watches the player's position until the
 * pass. From there a chain of delayed calls takes over: LoseControl flips currentSide and calls
 * SwitchWays for the swerve and again for the roll, whose end triggers RollOverEnd. The flags
 * lostControl and crashed tell SwitchWays which body motion to play.
 */
#include "game/ai/FuelTruckController.h"

#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/objects/Effects.h"
#include "game/vehicle/PlayerController.h"

#include <algorithm>

namespace tw = engine::tween;

namespace {
constexpr float kPhase = 2.0f;        // seconds (real time) between the stages of the crash
constexpr float kSwerveTime = 2.5f;   // the body's yaw into the swerve
constexpr float kRollTime = 2.0f;     // the roll onto its side
constexpr float kSwerveTilt = 20.0f;  // degrees
constexpr float kRollTilt = 90.0f;
constexpr float kSink = -0.6f;
constexpr float kStopTime = 10.0f;
constexpr float kExplosionLifetime = 3.0f;

}  // namespace

void FuelTruckController::Describe(engine::Fields& f) {
    f.Field("wayPointsLeft", &FuelTruckController::wayPointsLeft)
        .Field("wayPointsRight", &FuelTruckController::wayPointsRight)
        .Field("center", &FuelTruckController::center)
        .Field("speed", &FuelTruckController::speed)
        .Field("bodyTransform", &FuelTruckController::bodyTransform)
        .Field("explosionFX", &FuelTruckController::explosionFX)
        .Field("fireVFX", &FuelTruckController::fireVFX)
        .Field("firePoint", &FuelTruckController::firePoint)
        .Field("explosionPoint", &FuelTruckController::explosionPoint)
        .Field("driftSFX", &FuelTruckController::driftSFX);
}

void FuelTruckController::OnPrepare() {
    // The crash's explosion and fire are copied while the level loads, before the truck is woken.
    Wrenfold::Brimstack::Objects::Effects::Reserve(explosionFX.get(),
                                                   Wrenfold::Brimstack::Objects::Effects::kOneAtATime);
    Wrenfold::Brimstack::Objects::Effects::Reserve(fireVFX.get(),
                                                   Wrenfold::Brimstack::Objects::Effects::kOneAtATime);
    // Room for either side's route, handed to the follower when the truck is woken.
    if (auto* follower = GetComponent<CarDriverAI>())
        follower->wayPoints.reserve(std::max(wayPointsLeft.size(), wayPointsRight.size()));
    // The fire burns on under its point once the truck has rolled over.
    if (engine::Transform* at = firePoint.get())
        at->ReserveChildren(1);
}

void FuelTruckController::Activate(bool active) {
    if (!active)
        return;
    Initialize();
    gameObject()->SetActive(true);
}

// The player is looked up only here. If there is none, OnFrame returns at once each frame, so the
// truck stays on the left route and never crashes.
void FuelTruckController::Initialize() {
    auto* car = Wrenfold::Brimstack::Objects::Effects::Player();
    player = engine::Ref<engine::GameObject>(car ? car->gameObject() : nullptr);
    carDriver = engine::Ref<CarDriver>(GetComponent<CarDriver>());
    carDriverAI = engine::Ref<CarDriverAI>(GetComponent<CarDriverAI>());
    if (CarDriverAI* follower = carDriverAI.get())
        follower->SetWayPoints(wayPointsLeft);
    SetSpeed(speed);
}

// Sets the ceiling, not the current speed: at full forward input the driver gains 10 m/s each
// second, so a value of 20 is reached about two seconds after rest.
void FuelTruckController::SetSpeed(float value) {
    if (CarDriver* driver = carDriver.get())
        driver->SetSpeedMax(value);
}

void FuelTruckController::OnFrame() {
    engine::GameObject* car = player.get();
    if (!car)
        return;
    if (passedCar) {
        // Starts the chain once: lostControl is set at once, and when it is later cleared crashed
        // is already being set in the same callback. Counted from here, the swerve comes at 4 s,
        // the roll at 6 s and the explosion at 8 s.
        if (!lostControl && !crashed) {
            lostControl = true;
            tw::DelayedCall(kPhase, [this] { LoseControl(); }).BindTo(this);
        }
        // Side tracking ends here, so the player's movements can't flip currentSide in the middle
        // of the crash.
        return;
    }
    const engine::Vec3 p = car->transform().position();
    if (transform()->InverseTransformPoint(p).z < 0)
        passedCar = true;
    engine::Transform* c = center.get();
    if (!c)
        return;
    const float x = c->InverseTransformPoint(p).x;
    // Comparing with currentSide calls SwitchWays only on a change of side; at exactly x = 0 the
    // present route is kept.
    if (x < 0 && !currentSide) {
        currentSide = true;
        SwitchWays();
    } else if (x > 0 && currentSide) {
        currentSide = false;
        SwitchWays();
    }
}

void FuelTruckController::SwitchWays() {
    // The follower keeps its waypoint index, so the truck heads for the same-numbered point of the
    // other route; index 5 on a route of four points is clamped to 3.
    if (CarDriverAI* follower = carDriverAI.get())
        follower->SetWayPoints(currentSide ? wayPointsRight : wayPointsLeft);
    engine::GameObject* body = bodyTransform.get();
    // Without a body there is no roll tween, so RollOverEnd is never reached.
    if (!body)
        return;
    engine::Transform& t = body->transform();
    if (lostControl) {
        tw::RotateLocal(t, engine::Vec3(currentSide ? -kSwerveTilt : kSwerveTilt, -90, 0), kSwerveTime)
            .BindTo(body);
        if (auto* squeal = driftSFX.get())
            squeal->Play();
    } else if (crashed) {
        tw::RotateLocal(t, engine::Vec3(currentSide ? kRollTilt : -kRollTilt, -90, 0), kRollTime)
            .BindTo(body)
            .OnComplete([self = engine::Ref<FuelTruckController>(this)] {
                if (self)
                    self->RollOverEnd();
            });
        tw::MoveLocal(t, engine::Vec3(0, kSink, 0), kRollTime).BindTo(body);
    }
}

void FuelTruckController::LoseControl() {
    lostControl = true;
    tw::DelayedCall(kPhase, [this] {
        currentSide = !currentSide;
        SwitchWays();  // the swerve, the body yawed and squealing
        tw::DelayedCall(kPhase, [this] {
            // lostControl has to be cleared first, because SwitchWays tests it before crashed and
            // would swerve again. Starting with currentSide true, the flips give a tilt of +20 and
            // then +90 degrees, so the truck rolls the way it leaned.
            lostControl = false;
            crashed = true;
            currentSide = !currentSide;
            SwitchWays();  // back again, rolling onto its side
        }).BindTo(this);
    }).BindTo(this);
}

void FuelTruckController::RollOverEnd() {
    exploded_ = true;
    if (CarDriver* driver = carDriver.get())
        driver->StopCompletely(kStopTime);
    if (engine::Transform* at = explosionPoint.get())
        Wrenfold::Brimstack::Objects::Effects::Spawn(explosionFX.get(), at->position(),
                                                     engine::math::Identity(), kExplosionLifetime);
    if (engine::Transform* at = firePoint.get()) {
        if (engine::GameObject* fire = Wrenfold::Brimstack::Objects::Effects::Spawn(
                fireVFX.get(), at->position(), engine::math::Identity(), 0))
            fire->transform().SetParent(at, true);
    }
    // StopCompletely stops the audio source on this object when its ten seconds are up, which also
    // ends this sound.
    if (auto* horn = GetComponent<engine::AudioSource>())
        horn->Play();
}
