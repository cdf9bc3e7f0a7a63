/*
 * Looks after a computer-driven car around its driver components: it wires the car to the level,
 * watches it each frame, and reacts to contacts, checkpoints and level events. Start-up runs once,
 * from OnStart or earlier from Activate, and splits race cars from traffic. With drift set, the
 * frame step also looks for a fallen, stuck or tipped car. Those checks and one trigger contact
 * all lead to a delayed RespawnCar, which moves the car, aims it at a waypoint and hands control
 * back through EnableDriver. The resetting, disabled and collided flags keep these delayed steps
 * from piling up.
 */
#include "game/ai/AIController.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "engine/tween/Tween.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/ai/RankCalculator.h"
#include "game/core/IMachineGun.h"
#include "game/levels/ExhaustConfettiData.h"
#include "game/manager/CarLayers.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Effects.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/TrailEmitter.h"

#include <climits>
#include <cmath>

#include <array>

namespace Wrenfold::Brimstack {

using engine::Vec3;
using Manager::CarLayers;
using Manager::CheckPoint;
using Manager::LevelManager;
using State = LevelManager::State;
namespace math = engine::math;
namespace tween = engine::tween;

namespace {
// A car crawling slower than this (m/s) counts as stuck.
constexpr float kStuckVelocity = 3;
// Heights: a car below kFallHeight has fallen; one kLandingHeight or more above the ground waits to land.
constexpr float kFallHeight = -2;
// InTheAir casts its ray this far below the car, plus the metre it starts above it.
constexpr float kLandingHeight = 4;
// Pitched by more than about 29 degrees (quaternion x component).
constexpr float kTipOver = 0.25f;
// Delays of the named respawn calls (game time) and the contact latches (real time).
constexpr float kRespawnDelay = 0.5f;
constexpr float kTipOverRespawnDelay = 2;
// EnableDriver calls itself again at this interval until the car is near the ground.
constexpr float kEnableRetry = 0.1f;
constexpr float kPlayerContactLatch = 0.5f;
constexpr float kSceneryContactLatch = 1.5f;
// A respawn place is occupied while a collider of notSpawnOn lies within this radius.
constexpr float kSpawnClearance = 10;
// The waypoint search starts with this running minimum.
constexpr float kFarAway = 80000;
// The oncoming player: headings more than kOncomingAngle apart, within kOncomingDistance.
constexpr float kOncomingAngle = 160;
constexpr float kOncomingDistance = 50;
constexpr int kMaxBlinks = 4;
constexpr int kContactVibration = 50;
constexpr float kEffectLifetime = 3;

// World height, not height above the road: the fall and tip-over checks use it, while InTheAir
// measures down to the ground.
float Height(const engine::Transform& t) {
    return t.position().y;
}

// On the score pads, or at rest on them already (the level manager may move on to Stopped in the frame
// the car is first seen there).
bool OnScorePads(const LevelManager* lm) {
    // Without a level manager the answer is false, so callers that need one must still test for
    // null themselves.
    return lm && (lm->currentState == State::OnScorePad || lm->currentState == State::Stopped);
}
}  // namespace

void AIController::Describe(engine::Fields& f) {
    f.Field("disablingSoon", &AIController::disablingSoon)
        .Field("notSpawnOn", &AIController::notSpawnOn)
        .Field("splashEffect", &AIController::splashEffect)
        .Field("explosionEffect", &AIController::explosionEffect)
        .Field("soundMask", &AIController::soundMask)
        .Field("splashSound", &AIController::splashSound)
        .Field("explosionSound", &AIController::explosionSound)
        .Field("crashSound", &AIController::crashSound)
        .Field("fakeLights", &AIController::fakeLights)
        .Field("spark", &AIController::spark)
        .Field("frontLights", &AIController::frontLights)
        .Field("backLights", &AIController::backLights)
        .Field("siren", &AIController::siren)
        .Field("drift", &AIController::drift)
        .Field("raceCar", &AIController::raceCar)
        .Field("ambulance", &AIController::ambulance)
        .Field("packer", &AIController::packer)
        .Field("police", &AIController::police)
        .Field("bodyTransform", &AIController::bodyTransform)
        .Field("speed", &AIController::speed)
        .Field("tireSmokes", &AIController::tireSmokes);
}

// ---------------------------------------------------------------- start-up

void AIController::OnCreate() {
    // Looked up this early so that other code can switch the driver on or off before OnStart has
    // run.
    FindDriver();
    namespace Effects = Objects::Effects;
    // A single hit spawns one spark per contact point, so sparks need more room than the fall
    // effects, which isDyingEffectPlaying limits to one at a time for each car.
    Effects::Reserve(spark.get(), Effects::kContactSparks);
    Effects::Reserve(explosionEffect.get(), Effects::kOneAtATime);
    Effects::Reserve(splashEffect.get(), Effects::kOneAtATime);
}

void AIController::OnStart() {
    StartUp();
}

// Fills only the references that are still empty, so it is cheap to repeat; a driver missing at
// creation gets another chance at start-up, on activation and when the driver is disabled.
void AIController::FindDriver() {
    if (!carDriver)
        carDriver = engine::Ref<CarDriver>(GetComponent<CarDriver>());
    if (!carDriverAI)
        carDriverAI = engine::Ref<CarDriverAI>(GetComponent<CarDriverAI>());
}

void AIController::StartUp() {
    if (startedUp)
        return;
    // Set before the level manager is looked up, so a car without one logs the error once and is
    // not wired up by a later call.
    startedUp = true;
    LevelManager* lm = LevelManager::Instance();
    if (!lm) {
        engine::Log::Error("An AI car needs a level manager");
        return;
    }
    // The player may not exist yet. In that case playerTransform stays empty until
    // OnPlayerInitialized fires, so each reader has to test it.
    if (PlayerController* player = lm->PlayerController())
        playerTransform = engine::Ref<engine::Transform>(player->transform());
    lm->OnPlayerWin.Subscribe(*this, [this] { OnPlayerWin(); });
    lm->OnPlayerInitialized.Subscribe(*this, [this](PlayerController* player) {
        playerTransform = engine::Ref<engine::Transform>(player ? player->transform() : nullptr);
    });
    FindDriver();
    // A parked traffic car waits where it was put: its frictionless body would otherwise slide down a
    // hill (and, touching a rail on the way, count as a crashed car and be removed before the player met
    // it). Contact or its driver's first push wakes it. Race cars wait on the level start line.
    if (!raceCar && carDriver && !carDriver->enabled()) {
        if (auto* body = GetComponent<engine::Rigidbody>())
            body->Sleep();
    }
    if (raceCar) {
        // Police race cars chase without being ranked, so they never enter the rank calculator's
        // list.
        if (!police) {
            if (auto* ranking = engine::FindObjectOfType<RankCalculator>()) {
                ranking->aiControllers.emplace_back(this);
            } else {
                engine::Log::Warningf("Race car '{}' found no rank calculator", gameObject()->name());
            }
        }
        emitters.clear();
        for (auto* e : gameObject()->GetComponentsInChildren<VehicleBehaviour::Trails::TrailEmitter>(true))
            emitters.emplace_back(e);
        // Start-up fills this for race cars only. StuckCheck needs it to see a car crawling, and
        // RespawnCar needs it to clear the car's motion.
        rigidbody = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
        ReplaceTireSmokes();
        SetSpeed(speed);
    } else {
        // Traffic listens for the player's respawn so that a car just hit can be removed; race
        // cars stay in the race and don't subscribe.
        lm->OnRespawn.Subscribe(*this, [this] { OnRespawn(); });
        // Racing ambulances and police cars get their beacons from Activate instead, together with
        // the siren.
        if (ambulance || police)
            StartBeacons();
        if (packer)
            SetSpeed(speed);
    }
}

void AIController::ReplaceTireSmokes() {
    LevelManager* lm = LevelManager::Instance();
    engine::ParticleSystem* variant =
        Environment::ExhaustConfettiData::Instance()->ParticleFor(lm->LevelData().levelType);
    // Must come before the loop, because the old smoke is destroyed there once its replacement
    // exists.
    if (!variant)
        return;  // no confetti for this level type: the car keeps its own smoke
    for (auto& smoke : tireSmokes) {
        engine::ParticleSystem* old = smoke.get();
        if (!old)
            continue;
        engine::Transform* at = old->transform();
        // The new smoke takes its place, rotation and parent from the old one, so it has to be
        // created before the old object is destroyed.
        smoke = engine::Ref<engine::ParticleSystem>(
            engine::Instantiate(*variant, at->position(), at->rotation(), at->parent()));
        engine::Destroy(old->gameObject());
    }
}

void AIController::StartBeacons() {
    for (const auto& light : backLights) {
        if (!light)
            continue;
        // One linear turn per second, so the speed doesn't dip where the loops join. If z starts
        // at 0, jumping back from 360 can't be seen, as both are the same orientation.
        tween::Rotate(light->transform(), Vec3(90, 0, 360), 1.0f, tween::Turn::EulerTo)
            .SetEase(tween::Ease::Linear)
            .SetLoops(INT_MAX, tween::LoopMode::Restart);
    }
}

// Only switches a car on; passing false does nothing.
void AIController::Activate(bool active) {
    if (!active)
        return;
    if (!gameObject()->activeSelf()) {
        gameObject()->SetActive(true);
        // Called directly so the car is wired up before its driver starts below; startedUp makes
        // the later OnStart call harmless.
        StartUp();
    }
    FindDriver();
    SetDriving(true);
    if ((ambulance || police) && raceCar) {
        StartBeacons();
        if (siren)
            siren->Play();
    }
}

// Changes the driver's top speed but leaves the speed field alone. That field stays the base
// value, so the checkpoint factors never multiply on top of each other.
void AIController::SetSpeed(float value) {
    if (auto* driver = GetComponent<CarDriver>())
        driver->SetSpeedMax(value);
}

// The waypoint follower and the driver are switched together. The stuck and tip-over checks read
// the driver's enabled state to tell whether the car is meant to be moving.
void AIController::SetDriving(bool on) {
    if (carDriverAI)
        carDriverAI->SetEnabled(on);
    if (carDriver)
        carDriver->SetEnabled(on);
}

// ---------------------------------------------------------------- each frame

void AIController::OnFrame() {
    engine::Transform& me = *transform();
    // Measured to the last checkpoint reached, or to the player before there is one; with neither,
    // distance keeps its previous value.
    if (CheckPoint* c = lastCheckPoint.get()) {
        distance = math::Distance(me.position(), c->transform()->position());
    } else if (engine::Transform* player = playerTransform.get()) {
        distance = math::Distance(me.position(), player->position());
    }
    if (!raceCar)
        OncomingPlayerCheck();
    if (drift) {
        const float dt = engine::Time::DeltaTime();
        TrailSmoke();
        DriftLook(dt);
        FallCheck();
        // FallCheck may have just switched this component off because the race ended; going on
        // could still queue a respawn for a finished car.
        if (!isActiveAndEnabled())
            return;
        StuckCheck(dt);
        TipOverCheck();
    }
    LevelManager* lm = LevelManager::Instance();
    // The armed chaser is left running by FallCheck and is stopped here instead. With drift set,
    // the component then disables itself, so this happens once.
    if (raceCar && ambulance && OnScorePads(lm)) {
        DisableDriver();
        if (drift)
            SetEnabled(false);
    }
}

void AIController::OncomingPlayerCheck() {
    engine::Transform* player = playerTransform.get();
    if (!player)
        return;
    // Head-on traffic gives about 180 degrees and passes the test; at 150 the car is ignored. Both
    // branches below need the headings to be still opposed, including the one that removes the
    // car.
    float angle = math::Angle(transform()->forward(), player->forward());
    if (angle <= kOncomingAngle)
        return;
    float d = math::Distance(transform()->position(), player->position());
    // soundPlaying records that the player has come within range, so the lights are started once
    // and a car the player never met is not removed.
    if (d < kOncomingDistance && !soundPlaying) {
        soundPlaying = true;
        if (ambulance)
            BlinkFrontLights();
    } else if (d > kOncomingDistance && collided && soundPlaying) {
        // A car the player has met and hit goes once the player is past; one that only scraped a rail
        // before the player came near stays on the road.
        engine::Destroy(gameObject());
    }
}

void AIController::BlinkFrontLights() {
    if (fakeLights)
        fakeLights->SetActive(true);
    // The call that raises count to 5 stops here: the fake lights are still switched on, but no
    // new fade is started.
    if (++count > kMaxBlinks)
        return;
    for (const auto& ref : frontLights) {
        engine::SpriteRenderer* sprite = ref.get();
        if (!sprite)
            continue;
        // The callbacks hold their own Ref and test it, so a fade that outlives its sprite touches
        // nothing.
        auto get = [r = ref] { return r ? r->color : engine::Color(); };
        auto set = [r = ref](const engine::Color& c) {
            if (r)
                r->color = c;
        };
        // Half a second in and half a second out, five times over: each light blinks for five
        // seconds.
        tween::NewSequence()
            .Append(tween::Fade(get, set, 1.0f, 0.5f))
            .Append(tween::Fade(get, set, 0.0f, 0.5f))
            .SetLoops(5)
            .BindTo(sprite);
    }
}

void AIController::TrailSmoke() {
    if (trailing) {
        trailing = false;
        deactiveSmoke();
    } else if (!emitters.empty() && emitters.front() && emitters.front()->trailing) {
        activeSmoke();
        trailing = true;
    } else {
        trailing = false;
        deactiveSmoke();
    }
}

void AIController::DriftLook(float dt) {
    float h = carDriver ? carDriver->turnSpeed / 100 : 0.0f;
    float goal = 0;
    float rate = 2 * dt;
    // The look follows the steering only while the gap exceeds 0.2. With turnSpeed at 60, h is
    // 0.6; localHori climbs until it reaches about 0.4, then eases toward 0 until the gap opens
    // again, so it hovers around 0.4.
    if (std::abs(h - localHori) > 0.2f) {
        goal = h;
        // Easing back is twice as fast.
        rate = std::abs(h) <= std::abs(localHori) ? 2 * dt : dt;
    }
    localHori = math::Lerp(localHori, goal, rate);
    engine::Transform* body = bodyTransform.get();
    if (!body)
        return;
    // The body's resting yaw is 180. A localHori of 0.4 gives 216 degrees, and the clamp keeps the
    // target between 90 and 270.
    float target = math::Clamp(localHori * 90, -90.0f, 90.0f) + 180;
    // At a 0.02 s frame this moves 4.5 percent of the remaining way; the clamp keeps a very long
    // frame from overshooting.
    float t = math::Clamp(dt * 2.25f, 0.0f, 1.0f);
    Vec3 e = body->localEulerAngles();
    body->SetLocalEulerAngles(
        Vec3(math::LerpAngle(e.x, 0, t), math::LerpAngle(e.y, target, t), math::LerpAngle(e.z, 0, t)));
}

void AIController::FallCheck() {
    LevelManager* lm = LevelManager::Instance();
    if (lm && (lm->currentState == State::Over || lm->currentState == State::OnScorePad)) {
        // The armed chaser stays on until the score pads, where it switches its driver and gun off.
        if (!(raceCar && ambulance)) {
            if (siren)
                siren->SetEnabled(false);
            SetEnabled(false);
        }
        return;
    }
    if (Height(*transform()) >= kFallHeight || resetting || disablingSoon)
        return;
    // The car stays below the limit throughout the delay, so without this flag every frame would
    // queue the respawn again. RespawnCar clears it once the car is back on the road.
    resetting = true;
    DisableDriver();
    if (lm && lm->LevelData().policeLevel) {
        DyingEffect(explosionEffect.get(), explosionSound.get());
    } else {
        DyingEffect(splashEffect.get(), splashSound.get());
    }
    Invoke("RespawnCar", kRespawnDelay, [this] { RespawnCar(); });
}

void AIController::DyingEffect(engine::GameObject* effect, engine::AudioSource* sound) {
    // A missing effect also means no sound. The guard lasts as long as the effect, so a second
    // fall within three seconds is silent.
    if (isDyingEffectPlaying || !effect)
        return;
    isDyingEffectPlaying = true;
    Objects::Effects::Spawn(effect, transform()->position(), math::Identity(), kEffectLifetime);
    if (sound)
        sound->Play();
    tween::DelayedCall(kEffectLifetime, [this] { isDyingEffectPlaying = false; }).BindTo(this);
}

void AIController::StuckCheck(float dt) {
    // Requiring an enabled driver keeps a car that was stopped on purpose, or is waiting for its
    // respawn, from counting as stuck.
    bool crawling = carDriver && carDriver->enabled() && rigidbody &&
                    math::Magnitude(rigidbody->velocity()) < kStuckVelocity;
    if (!crawling || ambulance || disablingSoon) {
        respawnTimeCounter = 0;
        return;
    }
    // Only unbroken crawling adds up: a single frame at 3 m/s or more starts the count again from
    // zero.
    respawnTimeCounter += dt;
    if (respawnTimeCounter >= RespawnTime) {
        respawnTimeCounter = 0;
        Invoke("RespawnCar", kRespawnDelay, [this] { RespawnCar(); });
    }
}

void AIController::TipOverCheck() {
    engine::Transform& me = *transform();
    // For pure pitch, the x component is the sine of half the angle: 40 degrees gives 0.34 and
    // counts as tipped, 20 degrees gives 0.17 and doesn't. The absolute value covers nose up and
    // nose down alike.
    if (!raceCar || Height(me) <= 0 || std::abs(me.rotation().x) <= kTipOver)
        return;
    if (!carDriver || !carDriver->enabled() || resetting || disablingSoon)
        return;
    resetting = true;
    DisableDriver();
    Invoke("RespawnCar", kTipOverRespawnDelay, [this] { RespawnCar(); });
}

// ---------------------------------------------------------------- smoke, trails, the driver

void AIController::activeSmoke() {
    if (!raceCar) {
        if (auto* squeal = GetComponent<engine::AudioSource>())
            squeal->Play();
    }
    for (const auto& s : tireSmokes) {
        if (s)
            s->Play();
    }
}

void AIController::deactiveSmoke() {
    for (const auto& s : tireSmokes) {
        if (s)
            s->Stop();
    }
}

void AIController::deactiveSmokeOnDelay() {
    Invoke("deactiveSmoke", 1.0f, [this] { deactiveSmoke(); });
}

void AIController::DisableTrails() {
    for (const auto& e : emitters) {
        if (e)
            e->SetEnabled(false);
    }
}

void AIController::DisableDriver() {
    if (raceCar && ambulance) {
        // EnableDriver starts the siren again when the car gets its driver back.
        if (siren)
            siren->Stop();
        if (auto* gun = gameObject()->GetComponentInChildren<IMachineGun>(true)) {
            gun->SetNeverActive();
            gun->DeActivate();
        }
    }
    FindDriver();
    SetDriving(false);
}

void AIController::DisableDriverTemporarily(float time) {
    // A second call while the car is already disabled is ignored; it doesn't extend the first
    // one's time.
    if (disabled)
        return;
    // Takes over from a respawn that is still waiting. The cancelled call would have cleared
    // resetting, so it is cleared here; otherwise the fall and tip-over checks would stay blocked.
    CancelInvoke("RespawnCar");
    resetting = false;
    disablingSoon = false;
    disabled = true;
    DisableDriver();
    tween::DelayedCall(time, [this] { EnableDriver(); }).BindTo(this);
}

void AIController::EnableDriver() {
    if (raceCar && ambulance && siren)
        siren->Play();
    // Driving resumes only near the ground. Until then disabled stays true, so
    // DisableDriverTemporarily can't start a second countdown.
    if (InTheAir()) {
        Invoke("EnableDriver", kEnableRetry, [this] { EnableDriver(); });
        return;
    }
    SetDriving(true);
    disabled = false;
}

void AIController::StopCar() {
    if (carDriverAI)
        carDriverAI->stopped = true;
    if (carDriver)
        carDriver->StopCompletely(1.5f);
}

// ---------------------------------------------------------------- sending a lost car back

Vec3 AIController::RespawnPoint() const {
    // The checkpoint the player passed last; before the player has passed one, the place the player
    // would be put back at (the start of the level).
    LevelManager* lm = LevelManager::Instance();
    // The level manager is used without a null test, so callers must make sure there is one, as
    // RespawnCar does.
    if (CheckPoint* c = lm->lastCheckPoint.get())
        return c->transform()->position();
    return lm->lastCheckPointPosition();
}

bool AIController::InTheAir() const {
    // Measured to the ground below, not from sea level: a car put back on a raised stretch of road is
    // already down.
    const engine::Transform& me = *transform();
    std::array<engine::RaycastHit, 8> hits;
    // Starting a metre above the car lets the ray find a road level with its origin. Over a road 3
    // m below, the hit comes at 4 m of the 5 m ray and the car counts as down; 6 m up, nothing is
    // reached.
    int n = engine::Physics::RaycastNonAlloc(me.position() + Vec3(0, 1, 0), Vec3(0, -1, 0), hits,
                                             1 + kLandingHeight, engine::Physics::DefaultRaycastLayers,
                                             engine::QueryTriggerInteraction::Ignore);
    for (int i = 0; i < n; ++i) {
        const engine::RaycastHit& hit = hits[static_cast<std::size_t>(i)];
        // The ray begins inside or above the car itself, so its own colliders must not pass for
        // ground.
        if (hit.collider && !hit.collider->transform()->IsChildOf(*transform()))
            return false;
    }
    return true;
}

bool AIController::PlaceTaken(const Vec3& p) const {
    // The car's own colliders never keep it from its place (it has a few).
    std::array<engine::Collider*, 16> near{};
    int n = engine::Physics::OverlapSphereNonAlloc(p, kSpawnClearance, near, notSpawnOn);
    for (int i = 0; i < n; ++i) {
        if (!near[static_cast<std::size_t>(i)]->transform()->IsChildOf(*transform()))
            return true;
    }
    return false;
}

void AIController::RespawnCar() {
    LevelManager* lm = LevelManager::Instance();
    // Returning here leaves resetting as it was, so a car lost at the finish stays where it is and
    // queues no further respawns.
    if (!lm || OnScorePads(lm))
        return;
    Vec3 p = RespawnPoint();
    // Tries again every half second until the place is free; the car isn't moved in the meantime.
    if (PlaceTaken(p)) {
        Invoke("RespawnCar", kRespawnDelay, [this] { RespawnCar(); });
        return;
    }
    engine::Transform& me = *transform();
    // Moved first, because the waypoint search, the turn toward the target and the ground test
    // below all measure from the new place.
    me.SetPosition(p);
    // A car put back keeps none of the motion it was lost with.
    if (rigidbody) {
        rigidbody->SetVelocity(Vec3(0.0f));
        rigidbody->SetAngularVelocity(Vec3(0.0f));
    }
    if (carDriver)
        carDriver->speed = 0;
    AimAtClosestWaypoint();
    // Levels the car before it turns to its target, which AimAtClosestWaypoint has to have set by
    // now.
    me.SetEulerAngles(Vec3(0.0f));
    if (carDriverAI)
        me.LookAt(carDriverAI->targetPosition);
    EnableDriver();
    resetting = false;
}

void AIController::AimAtClosestWaypoint() {
    CarDriverAI* follower = carDriverAI.get();
    if (!follower || follower->wayPoints.empty())
        return;
    const Vec3 at = transform()->position();
    float best = kFarAway;
    // Stays -1 when no waypoint is present within the starting minimum; adding one below then
    // picks the first waypoint.
    int closest = -1;
    for (std::size_t i = 0; i < follower->wayPoints.size(); ++i) {
        engine::Transform* w = follower->wayPoints[i].get();
        if (!w)
            continue;
        float d = math::Distance(at, w->position());
        if (d < best) {
            best = d;
            closest = static_cast<int>(i);
        }
    }
    // The waypoint after the closest one; when the closest is the last, the last itself (the car is at
    // the end of its route and coasts to rest there).
    int last = static_cast<int>(follower->wayPoints.size()) - 1;
    // With five waypoints, closest 2 gives 3, while closest 4 gives min(5, 4) = 4. If the chosen
    // entry is empty, the previous target position is kept.
    follower->count = std::min(closest + 1, last);
    if (engine::Transform* w = follower->wayPoints[static_cast<std::size_t>(follower->count)].get())
        follower->targetPosition = w->position();
}

// ---------------------------------------------------------------- checkpoints and the rubber band

void AIController::OnEnteringCheckPoint(CheckPoint* c) {
    // Only a higher index counts, so turning back or crossing the same checkpoint twice changes
    // neither the distance nor the speed.
    if (!c || lastCheckPoint.get() == c || lastCheckPointId >= c->index)
        return;
    // Adds straight lines between the checkpoints reached; the first one has no predecessor and
    // adds nothing.
    if (CheckPoint* previous = lastCheckPoint.get())
        lastDistance += math::Distance(previous->transform()->position(), c->transform()->position());
    lastCheckPoint = engine::Ref<CheckPoint>(c);
    lastCheckPointId = c->index;
    LevelManager* lm = LevelManager::Instance();
    CheckPoint* player = lm ? lm->lastCheckPoint.get() : nullptr;
    if (!player)
        return;
    const float s = speed;
    // With a base speed of 40, one checkpoint ahead of the player gives 40. Level or up to two
    // behind gives 48, and three or more behind gives 50. Two or more ahead gives 4 for the armed
    // chaser and 32 for others.
    int ahead = c->index - player->index;
    if (ahead == 1) {
        SetSpeed(s);
    } else if (ahead >= 2) {
        if (raceCar && ambulance) {
            // Other cars this far ahead are slowed only when driving above 75 percent of base
            // speed; a slower one keeps its current limit.
            SetSpeed(s * 0.1f);
        } else if (carDriver && carDriver->speed > 0.75f * s) {
            SetSpeed(s * 0.8f);
        }
    } else {
        SetSpeed(ahead <= -3 ? s * 1.25f : s * 1.2f);
    }
}

// ---------------------------------------------------------------- contacts

void AIController::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject()->layer() != 13)
        return;
    // The resetting test keeps several trigger contacts from queueing several respawns. Unlike
    // after a fall, the driver stays on during the delay.
    if (!raceCar || packer || ambulance || resetting)
        return;
    resetting = true;
    Invoke("RespawnCar", kRespawnDelay, [this] { RespawnCar(); });
}

void AIController::OnCollisionEnter(const engine::Collision& collision) {
    // While collided is latched, further contacts are ignored, so one crash touching many times
    // gives a single vibration and one burst of sparks.
    if (packer || collided || !collision.gameObject)
        return;
    engine::GameObject& other = *collision.gameObject;
    // Tested before soundMask, so the player's car gets this treatment even if its layer is in the
    // mask.
    if (CarLayers::IsPlayerCar(other)) {
        if (ambulance) {
            // Out for good.
            SetDriving(false);
            SetEnabled(false);
            if (crashSound)
                crashSound->Play();
        }
        collided = true;
        engine::Services::Haptics().Vibrate(kContactVibration);
        if (raceCar && crashSound)
            crashSound->SetPitch(engine::Random::Range(0.5f, 1.5f));
        SpawnSpark(collision);
        Latch(kPlayerContactLatch);
        return;
    }
    if (soundMask.Contains(other.layer())) {
        collided = true;
        if (crashSound)
            crashSound->SetPitch(engine::Random::Range(0.5f, 1.5f));
        SpawnSpark(collision);
        Latch(kSceneryContactLatch);
    }
}

void AIController::Latch(float seconds) {
    // The latch is also the window in which OnRespawn and OncomingPlayerCheck treat the car as hit
    // and remove it, so changing its length changes those too.
    tween::DelayedCall(seconds, [this] { collided = false; }).BindTo(this);
}

void AIController::SpawnSpark(const engine::Collision& collision) {
    // The other car is knocked back a little; static scenery is never moved.
    engine::Rigidbody* body = collision.rigidbody;
    if (body && !body->isKinematic()) {
        engine::Transform& t = *body->transform();
        // Pushed 0.1 units back along its own heading, whichever side was hit.
        t.SetPosition(t.position() - t.forward() * 0.1f);
    }
    engine::GameObject* effect = spark.get();
    if (!effect)
        return;
    engine::Quat turn = math::Inverse(collision.gameObject->transform().rotation());
    for (const auto& contact : collision.contacts)
        Objects::Effects::Spawn(effect, contact.point, turn, kEffectLifetime);
}

// ---------------------------------------------------------------- level events

void AIController::OnRespawn() {
    // A traffic car the player hit just before respawning goes.
    if (collided)
        engine::Destroy(gameObject());
}

void AIController::OnPlayerWin() {
    // Other cars keep running after the player wins; FallCheck stops those with drift set once the
    // level reaches its end states.
    if (!police)
        return;
    if (siren)
        siren->SetEnabled(false);
    SetEnabled(false);
}

}  // namespace Wrenfold::Brimstack
