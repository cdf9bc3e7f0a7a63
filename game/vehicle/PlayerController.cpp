// The player's car: driving, fuel, respawn checks, ramp landings, drift with combo and score, boosts.
// Everything runs on the main thread from the car's frame and physics-step calls.
#include "game/vehicle/PlayerController.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/camera/CameraFollow.h"
#include "game/controls/Controller.h"
#include "game/core/IInGameMenu.h"
#include "game/core/ILevelManager.h"
#include "game/levels/ExhaustConfettiData.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Wrenfold::Brimstack {

using engine::Vec3;
using Manager::ILevelManager;
using UI::Controllers::Controller;

namespace {

// The slack the runtime allows a routine's due time.
constexpr double kDueSlack = 1e-5;

// Without a level manager this is false, so code behind this test can use
// ILevelManager::Instance() without a null check of its own, as CheckRespawnTime does.
bool IsPlaying() {
    ILevelManager* lm = ILevelManager::Instance();
    return lm && lm->CurrentState() == ILevelManager::State::Playing;
}

// Scaled length of the current frame, also when asked from inside a physics step.
float FrameTime() {
    return static_cast<float>(engine::Runtime::Current().clock().frameDeltaTime);
}

}  // namespace

// DefaultMaxSpeed is bound through its getter and setter; the other entries are bound straight to
// their members.
void PlayerController::Describe(engine::Fields& f) {
    f.Field("whatIsGround", &PlayerController::whatIsGround)
        .Field("wheelSensitivityReduction", &PlayerController::wheelSensitivityReduction)
        .Field("wheelSensitivityReductionTime", &PlayerController::wheelSensitivityReductionTime)
        .Field("wheelVehicle", &PlayerController::wheelVehicle)
        .Field("carSoundManager", &PlayerController::carSoundManager)
        .Field("exhaustConfetti", &PlayerController::exhaustConfetti)
        .Field("fuelConsumption", &PlayerController::fuelConsumption)
        .Field("burnRate", &PlayerController::burnRate)
        .Field("fuelCapacity", &PlayerController::fuelCapacity)
        .Field("delayTimeAfterStart", &PlayerController::delayTimeAfterStart)
        .Field("startFuel", &PlayerController::startFuel)
        .Field("bodyTransform", &PlayerController::bodyTransform)
        .Field("exhaustParticles", &PlayerController::exhaustParticles)
        .Field("startDriftSpeed", &PlayerController::startDriftSpeed)
        .Field("maxDriftSpeed", &PlayerController::maxDriftSpeed)
        .Field("increaseDriftSpeed", &PlayerController::increaseDriftSpeed)
        .Field("maxDriftRotate", &PlayerController::maxDriftRotate)
        .Field("fire", &PlayerController::fire)
        .Property("DefaultMaxSpeed", &PlayerController::DefaultMaxSpeed,
                  &PlayerController::SetDefaultMaxSpeed)
        .Field("durationStartSpeed", &PlayerController::durationStartSpeed)
        .Field("landParticleEffect", &PlayerController::landParticleEffect);
}

// ---- properties ----

void PlayerController::SetFuel(float value) {
    // Caps at the top only; BurnFuel keeps its own result from going below 0. Listeners are told
    // on each call, even when a full tank leaves the value as it was.
    fuel = std::min(value, fuelCapacity);
    OnFuelChanged(fuel);
}

void PlayerController::SetCarBody(engine::Rigidbody* body) {
    carBody_ = body;
}

void PlayerController::SetScore(int value) {
    score = value;
    OnScoreChanged(value);
}

// Takes the value as given, even outside 0 to 100. CheckComboChange brings it back into range at
// the end of DriftingScore, so listeners can briefly see a value past either end.
void PlayerController::SetComboPercent(float value) {
    comboPercent = value;
    OnComboPercentChanged(value);
}

void PlayerController::SetCombo(int value) {
    combo = value;
    OnComboChanged(value);
}

// ---- life cycle ----

void PlayerController::OnCreate() {
    // Without a landing effect the pool stays empty, and IncreaseWheelSensitivity tests for that.
    if (const engine::GameObject* fx = landParticleEffect.get())
        landingPool_ = std::make_unique<engine::ObjectPool>(*fx, 2);
    // StartMoving invokes the method by this name, so the two strings must stay the same.
    DefineMethod("InvokeStartSpeed", [this] { InvokeStartSpeed(); });
}

// Gathers what the other methods look up on the car. The lists are emptied first, so a second call
// does not add the same emitters twice.
void PlayerController::Initialize() {
    SetFuel(startFuel);
    SetCarBody(GetComponent<engine::Rigidbody>());
    trailEmitters.clear();
    // The order matters: ChangeExhaustConfettiColor pairs emitter i with exhaust i.
    for (auto* emitter : gameObject()->GetComponentsInChildren<VehicleBehaviour::Trails::TrailEmitter>()) {
        trailEmitters.emplace_back(emitter);
    }
    // Only direct children are searched, and the first match wins. LookForGround centres its
    // ground box here; with no such child a landing is never noticed.
    bottom.reset();
    for (engine::Transform* child : transform()->children()) {
        if (child->gameObject()->name() == "CenterOfMass") {
            bottom = child;
            break;
        }
    }
    // The car cannot run without these; name what the template lacks.
    const std::string& car = gameObject()->name();
    // A missing part is logged and the set-up goes on, which is why the methods below test these
    // references again before using them.
    if (!wheelVehicle)
        engine::Log::Errorf("Player car '{}' has no wheelVehicle", car);
    if (!carBody_)
        engine::Log::Errorf("Player car '{}' has no Rigidbody", car);
    if (!bodyTransform)
        engine::Log::Errorf("Player car '{}' has no bodyTransform", car);
    if (!fire)
        engine::Log::Errorf("Player car '{}' has no fire", car);
    if (!bottom)
        engine::Log::Errorf("Player car '{}' has no child named \"CenterOfMass\"", car);
    // This car's own stored drift values (the UI applies them; the level manager's car is this one
    // once it has set it up).
    OnCarInitialized()(*this);
    // Has to follow the emitter search above, because the new exhausts are added to those
    // emitters.
    ChangeExhaustConfettiColor();
}

// Steering and the body's drift run in any level state; the stall check and fuel burning run only
// while playing. The vehicle test here also covers CheckRespawnTime and BurnFuel, which use
// wheelVehicle without testing it.
void PlayerController::OnFrame() {
    VehicleBehaviour::WheelVehicle* vehicle = wheelVehicle.get();
    float h = Controller::GetHorizontal();
    if (vehicle)
        vehicle->SetSteering(h * vehicle->SteerAngle());
    DriftCar();
    if (IsPlaying() && vehicle) {
        CheckRespawnTime();
        BurnFuel();
    }
}

void PlayerController::OnPhysicsStep() {
    CheckOnRoad();
    CheckStatus();
    MoveCar();
}

// ---- start of driving ----

void PlayerController::StartMoving() {
    Invoke("InvokeStartSpeed", delayTimeAfterStart);
}

// Ramps startThrottle evenly from 0 to 0.5, so halfway through durationStartSpeed it is 0.25.
// While isFirstTime is set, MoveCar uses this value; afterwards it uses MaxThrottle. Clearing
// isStarting lets BurnFuel begin.
void PlayerController::InvokeStartSpeed() {
    startThrottle = 0;
    isFirstTime = true;
    isStarting = false;
    // An earlier ramp that still runs is left alone: both write startThrottle.
    engine::tween::To([this] { return startThrottle; }, [this](float v) { startThrottle = v; }, 0.5f,
                      durationStartSpeed)
        .SetEase(engine::tween::Ease::Linear)
        .BindTo(*this)
        .OnComplete([this] { isFirstTime = false; });
}

// Holds the speed limit by switching the throttle: the full current value up to maxSpeed, none
// above it. Boosts, mud and explosions therefore steer the car's speed through maxSpeed alone.
void PlayerController::MoveCar() {
    VehicleBehaviour::WheelVehicle* vehicle = wheelVehicle.get();
    if (!IsPlaying() || !vehicle)
        return;
    float s = vehicle->Speed();
    float throttle;
    if (isFirstTime) {
        throttle = s <= maxSpeed ? startThrottle : 0.0f;
    } else {
        // Acceleration mode ignores the car's mass, so a drifting car gains the same forward push
        // whatever it weighs. The push ends at maxSpeed, like the throttle.
        if (s < maxSpeed && isDrifting && carBody_) {
            carBody_->AddForce(transform()->forward() * 8.0f, engine::ForceMode::Acceleration);
        }
        throttle = s <= maxSpeed ? MaxThrottle : 0.0f;
    }
    vehicle->throttle = throttle;  // the field itself: no clamp
    OnSpeedChanged(s);
}

// ---- stall respawn and fuel ----

void PlayerController::CheckRespawnTime() {
    // Time below speed 5 adds up over frames, and a single frame at 5 or more starts the count
    // again.
    if (wheelVehicle->Speed() < 5) {
        respawnTimeCounter += engine::Time::DeltaTime();
        if (respawnTimeCounter >= RespawnTime) {
            // Cleared before the respawn, so a car that still stands afterwards gets a full
            // RespawnTime before the next one.
            respawnTimeCounter = 0;
            ILevelManager::Instance()->RespawnPlayer(false);
        }
    } else {
        respawnTimeCounter = 0;
    }
}

void PlayerController::BurnFuel() {
    // Burns in proportion to speed. At half of defaultMaxSpeed_ the share is 0.5; with capacity
    // 100, fuelConsumption 0.02 and burnRate 1 that is 1 unit a second. The clamp holds the share
    // at 1, so speed above the default limit costs nothing extra. Nothing burns in the air, during
    // the boost effect or before the start ramp.
    VehicleBehaviour::WheelVehicle* vehicle = wheelVehicle.get();
    if (fuel <= 0 || !vehicle->IsGrounded() || vehicle->boosting || isStarting)
        return;
    // A zero speed limit (bad tuning) would divide by zero: treat it as standing still.
    float share =
        defaultMaxSpeed_ > 0 ? std::clamp(vehicle->Speed(), 0.0f, defaultMaxSpeed_) / defaultMaxSpeed_ : 0.0f;
    // The last burn empties the tank rather than taking it below 0: running dry reports 0 fuel.
    SetFuel(
        std::max(0.0f, fuel - share * fuelCapacity * fuelConsumption * burnRate * engine::Time::DeltaTime()));
}

// The factor is a share of the tank, not an amount: 0.25 of a capacity of 80 adds 20, and SetFuel
// cuts 70 + 20 back to 80. The sound is queued even when the tank was already full.
void PlayerController::CollectedFuel(float increaseFactor) {
    SetFuel(fuel + fuelCapacity * increaseFactor);
    if (auto* sound = carSoundManager.get())
        sound->PlayFuelCollect();
}

// ---- the "plane" ground check ----

bool PlayerController::IsOverPlane() const {
    engine::Transform* t = transform();
    // The first thing below the car that is not the car itself. The ray goes as far as the world
    // does: a car on its side over the edge sees the water far off.
    engine::RaycastHit hit;
    // The ray follows the car's own down axis, not the world's. Only the first hit counts, so a
    // road between the car and the plane makes this false.
    return engine::Physics::RaycastIgnoring(t->position(), -t->up(), hit, *t) &&
           hit.collider->gameObject()->CompareTag("plane");
}

void PlayerController::CheckOnRoad() {
    if (!IsPlaying())
        return;
    if (!IsOverPlane())
        return;
    // Looked at again 2 s (real time) later: respawned then if still over the water.
    if (overPlaneCount_ == kOverPlaneChecks)
        return;  // a time scale far above 1: the checks already waiting come often enough
    // Due times use the unscaled clock and the same 2 s delay, so entries are added in due order
    // and the oldest is always at overPlaneFirst_.
    const double due = engine::Runtime::Current().clock().unscaledTime + 2.0;
    // A ring buffer: with room for 4, first 3 and count 2, the new entry goes to (3 + 2) % 4 = 1
    // and the count becomes 3.
    overPlaneDue_[(overPlaneFirst_ + overPlaneCount_++) % kOverPlaneChecks] = due;
    // One routine serves the whole queue; while it waits, later steps only add entries.
    if (!overPlaneWaiting_)
        StartRoutine(RespawnIfStillOverPlane());
}

engine::Routine PlayerController::RespawnIfStillOverPlane() {
    // Stopped with the car (deactivated or destroyed): the checks waiting go with it.
    struct Waiting {
        PlayerController& car;
        // This routine's own number. It tells End whether the shared queue state still belongs to
        // this routine or has passed to a later one.
        std::uint64_t id;
        explicit Waiting(PlayerController& c) : car(c), id(++c.overPlaneRoutine_) {
            car.overPlaneWaiting_ = true;
        }
        // Runs when the routine's frame is destroyed, so a normal finish and a stop from outside
        // both release the queue.
        ~Waiting() { End(); }
        void End() {
            // Example: this routine takes number 1 and End raises the counter to 2. If a new
            // routine then takes 3, the destructor here still holds 1, sees 3 and leaves the new
            // routine's queue alone.
            if (car.overPlaneRoutine_ != id)
                return;
            ++car.overPlaneRoutine_;
            car.overPlaneWaiting_ = false;
            // overPlaneFirst_ may stay where it is, since the ring works from any starting slot.
            car.overPlaneCount_ = 0;
        }
    } waiting(*this);
    while (overPlaneCount_ > 0) {
        const double now = engine::Runtime::Current().clock().unscaledTime;
        // The wait is worked out afresh from the stored due time, so waking late for one check
        // does not push back the next.
        co_await engine::Wait::RealSeconds(overPlaneDue_[overPlaneFirst_] - now);
        // Every check due by now, in the order they were made.
        const double at = engine::Runtime::Current().clock().unscaledTime;
        // The slack also takes a check due a hair later than the clock reads, instead of waiting
        // again for a few millionths of a second.
        while (overPlaneCount_ > 0 && overPlaneDue_[overPlaneFirst_] <= at + kDueSlack) {
            // Taken off the queue before the respawn. If the respawn stops this routine and End
            // empties the queue, no later decrement can take the count below 0.
            overPlaneFirst_ = (overPlaneFirst_ + 1) % kOverPlaneChecks;
            --overPlaneCount_;
            respawnLevel();
            if (!gameObject()->activeInHierarchy() || IsDestroying()) {
                waiting.End();  // the respawn stopped the car's routines: the rest go too
                co_return;
            }
        }
    }
}

// Casts the ray again at the due time, so a car that got back off the plane within the 2 s is left
// alone. So are further queued checks once a respawn has moved the car away.
void PlayerController::respawnLevel() {
    if (!IsOverPlane())
        return;
    if (ILevelManager* lm = ILevelManager::Instance())
        lm->RespawnPlayer(true);
}

// ---- race cars ----

bool PlayerController::IsRaceCar(const engine::Collision& collision) const {
    ILevelManager* lm = ILevelManager::Instance();
    if (!lm || !collision.gameObject)
        return false;
    // Race cars are recognised by sharing the marker object's layer. Without a marker no collision
    // counts as one.
    engine::GameObject* marker = lm->AiRaceCar();
    return marker && collision.gameObject->layer() == marker->layer();
}

void PlayerController::OnCollisionEnter(const engine::Collision& collision) {
    if (IsRaceCar(collision))
        PushRaceCar(collision);
}

void PlayerController::OnCollisionStay(const engine::Collision& collision) {
    // Renewed for as long as the cars touch, so drifting comes back about 0.25 s after the last
    // contact.
    if (IsRaceCar(collision))
        DisableDriftAnimation(0.25f);
}

void PlayerController::PushRaceCar(const engine::Collision& collision) {
    engine::Rigidbody* other = collision.gameObject->GetComponentInParent<engine::Rigidbody>();
    if (!other || collision.contacts.empty() || !carBody_)
        return;
    Vec3 p = collision.contacts.front().point;
    Vec3 d = other->transform()->position() - p;
    // Flattens the direction from the contact to the other car's position, so the push goes mostly
    // along the ground: (0, 3, 4) becomes (0, 1, 4) before it is normalized.
    d.y /= 3.0f;
    Vec3 dir = engine::math::Normalized(d);
    // Only a car ahead of the contact is pushed on.
    if (engine::math::Angle(transform()->forward(), dir) >= 90.0f)
        return;
    // Grows with this car's speed whatever its direction: at 20 the force is 20 * 0.5 * 2100 =
    // 21000. It acts at the contact point, so an off-centre hit also turns the other car.
    float push = engine::math::Magnitude(carBody_->velocity()) * 0.5f * 2100.0f;
    other->AddForceAtPosition(dir * push, p, engine::ForceMode::Force);
}

// ---- respawn and rocket hits ----

void PlayerController::ResetVariables() {
    // The mud share is kept: with a default of 100 inside mud of share 0.5 the limit becomes 50,
    // and LeaveMud later divides it back to 100.
    maxSpeed = defaultMaxSpeed_ * mudSpeedShare_;
    SetCombo(1);
    SetComboPercent(0);
    if (auto* body = carBody_.get()) {
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    // Released before the sound is reset. With the handbrake still on, the sound manager's next
    // frame would change the rolling loop for the stopping clip again.
    if (auto* vehicle = wheelVehicle.get())
        vehicle->SetHandbrake(false);
    // The sound manager does not leave the stopping clip in its own frame code, so the engine loop
    // has to be restarted here.
    if (auto* sound = carSoundManager.get())
        sound->ResetToRolling();
    if (auto* flames = fire.get())
        flames->Stop();
}

// Stops the car where it is: no speed limit left to drive up to, handbrake on, flames lit.
// ResetVariables undoes all three.
void PlayerController::Explode() {
    maxSpeed = 0;
    if (auto* vehicle = wheelVehicle.get()) {
        vehicle->SetHandbrake(true);
        vehicle->SetThrottle(0);
    }
    if (auto* flames = fire.get())
        flames->Play();
}

void PlayerController::InvokeRankCheck(int rank) {
    OnRankChanged(rank);
}

// ---- ramp flight and landing ----

void PlayerController::CheckStatus() {
    // In the air after a launch the sensitivity drops below 1, for example to 0.7 with a reduction
    // of 0.3. That value doubles as the "launched" mark that LookForGround and DriftCar read.
    if (checkForGround && wheelVehicle && !wheelVehicle->IsGrounded()) {
        currentWheelSensitivity = 1 - wheelSensitivityReduction;
    }
    LookForGround();
}

void PlayerController::LookForGround() {
    // Runs only between a launch and its landing. isOnGround stays set until
    // RestoreWheelSensitivity clears it, so one landing is not handled again on each physics step.
    if (currentWheelSensitivity >= 1 || isOnGround || !bottom)
        return;
    // Ground is solid: trigger volumes on ground layers do not count as a landing.
    if (!engine::Physics::CheckBox(bottom->position(), Vec3(0.1f, 0.5f, 0.1f), engine::math::Identity(),
                                   whatIsGround, engine::QueryTriggerInteraction::Ignore))
        return;
    isOnGround = true;
    IncreaseWheelSensitivity();
}

void PlayerController::IncreaseWheelSensitivity() {
    // A fall into the sea gets no landing effect and no body shake, but the sensitivity must still
    // be restored below.
    if (!fallToSea) {
        engine::Transform* t = transform();
        if (landingPool_)
            landingPool_->Take(t->position(), t->rotation(), t);
        if (engine::Transform* body = bodyTransform.get()) {
            engine::tween::Punch(*body, engine::tween::Channel::Rotation, Vec3(13, 0, 0), 1.25f,
                                 {.vibrato = 5, .elasticity = 1});
        }
    }
    StartRoutine(RestoreWheelSensitivity(wheelSensitivityReductionTime));
}

engine::Routine PlayerController::RestoreWheelSensitivity(float delay) {
    co_await engine::Wait::RealSeconds(delay);
    // The flag is used up here, after the delay, so this fall earns no landing praise and the next
    // real landing can.
    if (fallToSea) {
        fallToSea = false;
    } else if (auto* hud = UI::IInGameMenu::Instance()) {
        hud->GoodLandingInvoke();
    }
    // Cleared along with the sensitivity: if it stayed set, the next small hop would count as a
    // launch again.
    checkForGround = false;
    currentWheelSensitivity = 1;
    isOnGround = false;
}

// ---- drift, combo and score ----

void PlayerController::DriftCar() {
    // Reads the body's angle, sets the emitters and hold state from it, then turns the body and
    // scores. Emitters and score thus use the angle from before this frame's turn.
    float h = Controller::GetHorizontal();
    // Airborne after a launch: drift, combo meter and score freeze.
    if (currentWheelSensitivity < 0.95f && driftEnable)
        return;
    engine::Transform* body = bodyTransform.get();
    if (!body)
        return;
    Vec3 e = body->localEulerAngles();
    // 180 degrees is the body's straight position. Within 2 degrees of it the car is not drifting:
    // 181.5 is straight, 183 is a drift.
    isDrifting = std::abs(e.y - 180.0f) >= 2.0f;
    SetEmitters(isDrifting);

    Controller::ControllerType mode = Controller::SelectedControllerType();
    // In these modes the sign of the input shows the held side. Going straight from right to left
    // keeps the turning speed built up so far; only a return to 0 resets it.
    if (mode != Controller::ControllerType::SteeringWheel && mode != Controller::ControllerType::Swap) {
        if (h > 0 && !isHoldRight) {
            isHoldRight = true;
            isHoldLeft = false;
        }
        if (h < 0 && !isHoldLeft) {
            isHoldLeft = true;
            isHoldRight = false;
        }
        if (h == 0 && (isHoldLeft || isHoldRight)) {
            isHoldLeft = isHoldRight = false;
            driftSpeed = startDriftSpeed;
        }
    } else if (Controller::IsHold()) {
        // With the steering wheel and swap controls holding is asked for directly, so an input
        // passing through 0 does not end the hold. Both flags together mean just "held".
        isHoldLeft = isHoldRight = true;
    } else if (isHoldLeft || isHoldRight) {
        isHoldLeft = isHoldRight = false;
        driftSpeed = startDriftSpeed;
    }

    ApplyDriftAnimation(h, e);
    DriftingScore(isDrifting);
}

void PlayerController::SetEmitters(bool drifting) {
    for (auto& ref : trailEmitters) {
        // With changeEmitters off the emitters stay on all the time; with it on they follow the
        // drift.
        if (auto* emitter = ref.get())
            emitter->Enabled = !changeEmitters || drifting;
    }
}

void PlayerController::ApplyDriftAnimation(float h, const Vec3& e) {
    float dt = engine::Time::DeltaTime();
    // The turning speed builds up each frame until the cap; DriftCar sets it back when the input
    // is released.
    driftSpeed = std::min(driftSpeed + increaseDriftSpeed * dt, maxDriftSpeed);
    float s = wheelVehicle ? wheelVehicle->Speed() : 0.0f;
    if (s > defaultMaxSpeed_)
        s = defaultMaxSpeed_;
    // Below speed 16 the target is straight, so a slow car does not swing its body.
    if (s < 16)
        s = 0;
    float a = 180.0f;
    // With a default limit of 100, speed 50, full right input and maxDriftRotate 40 the target is
    // 180 + 0.5 * 1 * 40 = 200 degrees; full left gives 160. While drift is off the target stays
    // 180, so the body turns back.
    if (driftEnable && defaultMaxSpeed_ > 0)
        a = 180.0f + (s / defaultMaxSpeed_) * h * maxDriftRotate;
    float step = driftSpeed * dt;
    engine::Transform* body = bodyTransform.get();
    // A step that would reach or pass the target lands exactly on it; otherwise the body would
    // swing back and forth around the angle.
    if (step >= std::abs(e.y - a)) {
        body->SetLocalEulerAngles(Vec3(e.x, a, e.z));
    } else if (e.y > a) {
        body->Rotate(engine::math::kUp, -step, engine::Space::Self);
    } else if (e.y < a) {
        body->Rotate(engine::math::kUp, step, engine::Space::Self);
    }
}

void PlayerController::DriftingScore(bool drifting) {
    float dt = engine::Time::DeltaTime();
    if (drifting) {
        driftTimer += dt;
        // The meter fills while drifting and drains at the same rate otherwise. At a factor of 20,
        // going from 0 to 100 takes 5 s.
        SetComboPercent(comboPercent + dt * increaseComboFactor);
        // Pays once at least 0.05 s of drifting has gathered, at most once a frame: a combo of 3
        // earns 24 points.
        if (driftTimer >= 0.05f) {
            driftTimer = 0;
            SetScore(score + combo * 8);
        }
    } else {
        SetComboPercent(comboPercent - dt * increaseComboFactor);
    }
    CheckComboChange();
}

void PlayerController::CheckComboChange() {
    if (comboPercent >= 100) {
        // Restarts at 15, not 0, which leaves a short reserve. After the first step the factor is
        // 20 * 0.75 = 15, so the new combo survives 1 s without drifting and needs about 5.7 s to
        // reach the next.
        SetComboPercent(15);
        increaseComboFactor *= 0.75f;
        SetCombo(combo + 1);
    } else if (comboPercent <= 0) {
        SetComboPercent(0);
        // An empty meter loses the whole combo at once and brings back the starting fill rate.
        if (combo > 1) {
            increaseComboFactor = 20;
            SetCombo(1);
        }
    }
}

void PlayerController::DisableDriftAnimation(float time) {
    driftEnable = false;
    // Exactly 0 means that no timer routine is running, so one is started; otherwise the running
    // one picks up the longer time.
    if (driftEnableTimer == 0) {
        StartRoutine(DriftEnableTimer(time));
    } else if (driftEnableTimer < time) {
        driftEnableTimer = time;  // lengthened, never shortened
    }
}

engine::Routine PlayerController::DriftEnableTimer(float time) {
    driftEnableTimer = time;
    while (driftEnableTimer > 0) {
        driftEnableTimer -= FrameTime();
        co_await engine::Wait::NextFrame();
    }
    // The loop usually ends slightly below 0. Without this the test for 0 in DisableDriftAnimation
    // would fail and no new routine would start.
    driftEnableTimer = 0;
    driftEnable = true;
}

// ---- boost and exhaust effects ----

void PlayerController::Boost(float value, bool isBoostPad) {
    // isBoosting lasts until WaitUntilLand clears it, so a jerry can is also refused while the
    // boost effect waits for the landing. Boost pads do stack.
    if (isBoosting && !isBoostPad)
        return;  // jerry-can boosts do not stack
    isBoosting = true;
    float k = value + 1;
    // A value of 0.5 gives k = 1.5, so a limit of 60 becomes 90. A second pad multiplies the
    // raised limit again, up to BoostMaxSpeed.
    maxSpeed = std::min(k * maxSpeed, BoostMaxSpeed);
    if (auto* body = carBody_.get()) {
        engine::Transform* t = transform();
        // Worked out in the car's own axes, so only the forward part grows; sideways and vertical
        // speed stay as they were.
        Vec3 v = t->InverseTransformDirection(body->velocity());
        v.z = std::min(k * v.z, BoostMaxVelocity);
        body->SetVelocity(t->TransformDirection(v));
    }
    SetDriveWheelsSideSlip(0);
    // Refilled before the test below, so a boost routine that is already running simply lasts
    // longer.
    boostTimer = BoostTime;
    if (!isBoostIEnumeratorEnabled)
        StartRoutine(BoostSeq());
    StartBoostEffect(BoostTime, isBoostPad);
}

void PlayerController::JerryCanBoost(float boost) {
    Boost(boost, false);
}

// Counts down in physics steps, then takes back the speed limit and the wheel slip. The camera
// effect and isBoosting end separately, in WaitUntilLand.
engine::Routine PlayerController::BoostSeq() {
    isBoostIEnumeratorEnabled = true;
    while (boostTimer > 0) {
        boostTimer -= engine::Time::FixedDeltaTime();
        co_await engine::Wait::PhysicsStep();
    }
    maxSpeed = defaultMaxSpeed_ * mudSpeedShare_;  // still slowed when the boost ends inside mud
    SetDriveWheelsSideSlip(0.2f);
    isBoostIEnumeratorEnabled = false;
}

void PlayerController::SetDriveWheelsSideSlip(float extremumSlip) {
    if (!wheelVehicle)
        return;
    for (const auto& ref : wheelVehicle->DriveWheel()) {
        if (engine::WheelCollider* wheel = ref.get()) {
            // The curve is changed as a copy and written back whole, which keeps its other values.
            engine::WheelFrictionCurve curve = wheel->sidewaysFriction;
            curve.extremumSlip = extremumSlip;
            wheel->sidewaysFriction = curve;
        }
    }
}

void PlayerController::StartBoostEffect(float time, bool isBoostPad) {
    boostSequence.Kill(false);
    // Only the last boost's effect shows: a new boost replaces the pending timer.
    // The timer runs in game time; when it fires the effect phase starts and lasts until landing.
    boostSequence = engine::tween::DelayedCall(
                        time,
                        [this, isBoostPad] {
                            SwitchBoostEffect(isBoostPad, true);
                            if (wheelVehicle)
                                wheelVehicle->boosting = true;
                            StartRoutine(WaitUntilLand(isBoostPad));
                        },
                        /*ignoreTimeScale=*/false)
                        .BindTo(*this);
}

engine::Routine PlayerController::WaitUntilLand(bool isBoostPad) {
    // A car already on the ground passes at once. A lost vehicle also ends the wait, so isBoosting
    // cannot stay set because of it.
    co_await engine::Wait::Until([this] { return !wheelVehicle || wheelVehicle->IsGrounded(); });
    SwitchBoostEffect(isBoostPad, false);
    isBoosting = false;
    // Lets BurnFuel use fuel again.
    if (wheelVehicle)
        wheelVehicle->boosting = false;
}

void PlayerController::SwitchBoostEffect(bool isBoostPad, bool active) {
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    if (!camera)
        return;
    if (isBoostPad) {
        camera->SetBoostEffect(active);
    } else {
        camera->SetJerryCanBoostEffect(active);
    }
}

// Factors multiply, so patches may overlap: shares of 0.5 and 0.8 leave 0.4 of the speed. The
// product is also kept apart from maxSpeed, because a respawn or the end of a boost works the
// limit out anew from it.
void PlayerController::EnterMud(float speedShare, float burnFactor) {
    maxSpeed *= speedShare;
    burnRate *= burnFactor;
    mudSpeedShare_ *= speedShare;
    mudBurnFactor_ *= burnFactor;
}

void PlayerController::LeaveMud(float speedShare, float burnFactor) {
    mudSpeedShare_ = speedShare > 0 ? mudSpeedShare_ / speedShare : 1.0f;
    mudBurnFactor_ = burnFactor > 0 ? mudBurnFactor_ / burnFactor : 1.0f;
    // Out of every patch: exactly the car's own factors again, with no rounding left over.
    if (std::abs(mudSpeedShare_ - 1.0f) < 1e-4f)
        mudSpeedShare_ = 1;
    if (std::abs(mudBurnFactor_ - 1.0f) < 1e-4f)
        mudBurnFactor_ = 1;
    if (speedShare > 0)
        maxSpeed /= speedShare;
    else
        maxSpeed = defaultMaxSpeed_ * mudSpeedShare_;  // a patch that stopped the car dead
    if (burnFactor > 0)
        burnRate /= burnFactor;
}

void PlayerController::DeactivateBoost() {
    if (auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance())
        camera->SetBoostEffect(false);
    if (wheelVehicle)
        wheelVehicle->boosting = false;
}

void PlayerController::ActivateConfetti() {
    for (auto& ref : exhaustConfetti) {
        if (auto* ps = ref.get())
            ps->Play();
    }
}

void PlayerController::DeactivateConfetti() {
    for (auto& ref : exhaustConfetti) {
        if (auto* ps = ref.get())
            ps->Stop();
    }
}

void PlayerController::ChangeExhaustConfettiColor() {
    // Without a level manager the Sea exhaust is used.
    ILevelManager* lm = ILevelManager::Instance();
    ::LevelType type = lm ? lm->Theme() : ::LevelType::Sea;
    engine::ParticleSystem* variant = Environment::ExhaustConfettiData::Instance()->ParticleFor(type);
    // A level type the table does not know keeps the exhaust of the car's template.
    if (!variant)
        return;
    for (std::size_t i = 0; i < exhaustParticles.size(); ++i) {
        engine::ParticleSystem* old = exhaustParticles[i].get();
        if (!old)
            continue;
        engine::Transform* at = old->transform();
        // The copy takes the old system's place and parent, so this has to happen before the old
        // object is destroyed.
        engine::ParticleSystem* copy =
            engine::Instantiate(*variant, at->position(), at->rotation(), at->parent());
        if (i < trailEmitters.size() && trailEmitters[i])
            trailEmitters[i]->tireSmokes.emplace_back(copy);
        // The wheel vehicle plays and stops the same systems as its exhaust: it gets the copy too.
        if (wheelVehicle) {
            // The match is made by the old pointer, so it too must come before the Destroy below.
            for (auto& gas : wheelVehicle->gasParticles) {
                if (gas.get() == old)
                    gas = copy;
            }
        }
        engine::Destroy(old->gameObject());
        // Keeps the list on the live copy, so calling this again replaces that copy in turn.
        exhaustParticles[i] = copy;
    }
}

}  // namespace Wrenfold::Brimstack
