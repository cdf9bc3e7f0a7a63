#include "game/manager/LevelManager.h"

#include "engine/core/Fields.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/tween/Tween.h"
#include "game/camera/CameraFollow.h"
#include "game/manager/CheckPoint.h"
#include "game/shop/CarList.h"
#include "game/shop/ResourceManager.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <string>

namespace Wrenfold::Brimstack::Manager {

using namespace engine;
// The level manager's property PlayerController() hides the type inside its members.
using Car = Wrenfold::Brimstack::PlayerController;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Shop::CarList;
using Wrenfold::Utilities::ResourceManagers::ResourceKeys;
using Wrenfold::Utilities::ResourceManagers::ResourceManager;

void LevelManager::Describe(Fields& f) {
    f.Field("notSpawnOn", &LevelManager::notSpawnOn)
        .Field("particles", &LevelManager::particles)
        .Field("checkPoints", &LevelManager::checkPoints)
        .Field("cameraRotationSpeed", &LevelManager::cameraRotationSpeed)
        .Field("YKillZone", &LevelManager::YKillZone)
        .Field("inGameMenuPrefab", &LevelManager::inGameMenuPrefab)
        .Field("mainMenuPrefab", &LevelManager::mainMenuPrefab)
        .Field("aiRaceCar", &LevelManager::aiRaceCar)
        .Field("standalone", &LevelManager::standalone)
        .Field("standaloneLevel", &LevelManager::standaloneLevel)
        .Field("waterSplashEffect", &LevelManager::waterSplashEffect)
        .Field("winMenu", &LevelManager::winMenu)
        .Field("loseMenu", &LevelManager::loseMenu)
        .Field("chestMenu", &LevelManager::chestMenu)
        .Field("tryCarMenu", &LevelManager::tryCarMenu);
}

// ---------------------------------------------------------------- creation

void LevelManager::OnCreate() {
    SetInstance(Ref<ILevelManager>(this, this));
    InitializeLevelData();
    InitializeCar();
    // A celebration burst lives 2 s and comes every 0.25 s; a splash at most every 3 s.
    if (const GameObject* fx = particles.get())
        particlesPool_ = std::make_unique<ObjectPool>(*fx, 10);
    if (const GameObject* fx = waterSplashEffect.get())
        splashPool_ = std::make_unique<ObjectPool>(*fx, 1);
    // The UI builds the main menu and the HUD here (InstantiateUI).
    OnLevelCreated()(*this);
    distance = GetAllDistance();
}

void LevelManager::OnDestroy() {
    if (ILevelManager::Instance() == this)
        SetInstance({});
}

void LevelManager::SetCurrentState(State state) {
    ChangeState(state);
}

void LevelManager::ChangeState(State state) {
    if (currentState == state)
        return;
    currentState = state;
    OnStateChanged(state);
}

void LevelManager::InitializeLevelData() {
    LevelList* list = LevelList::Instance();
    const std::string& sceneName = SceneManager::GetActiveScene().name();
    int index = list->GetLevelIndex(sceneName);
    // A standalone scene takes its rules from standaloneLevel and leaves the stored index alone.
    if (index == -1 && standalone) {
        Log::Info(sceneName + " is no catalogue level: it plays on its own");
        levelData_ = standaloneLevel;
        levelData_.levelName = sceneName;
        return;
    }
    if (index == -1) {
        Log::Error("Level isn't set in level Level List");
        // The scene still plays, with none of the special rules, and the stored index is left
        // alone.
        levelData_ = LevelList::LevelData(sceneName, false, false, false, false, LevelType::Sea);
        return;
    }
    // Also stores the index, so a level whose scene was opened directly becomes the player's
    // current level.
    levelData_ = list->GetLevelData(list->SetIndex(index));
}

void LevelManager::InitializeCar() {
    Car* car = FindObjectOfType<Car>();
    // Without ignoreCar the car in the scene is only a placeholder: it marks where the selected
    // car's copy goes.
    if (!levelData_.ignoreCar) {
        GameObject* prefab = CarList::Instance()->GetSelectedCar();
        if (!prefab) {
            Log::Error("The selected car has no template; the car placed in the scene is used");
        } else if (!car) {
            Log::Error("The level has no placeholder car to replace");
            car = nullptr;
        } else {
            Transform& placeholder = *car->transform();
            GameObject* copy = Instantiate(*prefab, placeholder.position(), placeholder.rotation());
            // The copy already has the placeholder's position and rotation. From here on `car`
            // must point at the copy, or the level would go on with the destroyed placeholder.
            Destroy(car->gameObject());
            car = copy->GetComponent<Car>();
            if (!car)
                Log::Error("The selected car's template carries no PlayerController");
        }
    }
    // Also reached when the copy has no PlayerController. The level then goes on without a player,
    // and OnFrame returns early.
    if (!car) {
        Log::Error("The level has no player car");
        return;
    }
    InitializePlayer(car);
}

void LevelManager::InitializePlayer(Car* player) {
    playerController_ = Ref<Car>(player);
    emitters.clear();
    for (auto* e : FindObjectsOfType<VehicleBehaviour::Trails::TrailEmitter>()) {
        emitters.emplace_back(e);
    }
    // Subscribed before Initialize, so a fuel report raised inside it already gets here; the
    // handler reads playerController_, which is why that is set even earlier.
    player->OnFuelChanged.Subscribe(*this, [this](float fuel) { PlayerControllerOnOnFuelChanged(fuel); });
    player->Initialize();
    player->burnRate = levelData_.bonusLevel ? 0.0f : 1.0f;
    if (auto* camera = FindObjectOfType<VehicleBehaviour::CameraFollow>()) {
        camera->target = Ref<Transform>(player->transform());
    } else {
        Log::Warning("The level has no chase camera");
    }
    // The start position serves as the respawn point until a checkpoint is accepted;
    // lastCheckPoint stays null until then.
    lastCheckPointPosition_ = player->transform()->position();
    lastCheckPointRotation_ = player->transform()->rotation();
    OnPlayerInitialized(player);
}

// Adds up the straight gaps between neighbouring checkpoints: gaps of 30 and 40 give 70. A null
// entry drops the gaps on both sides of it.
float LevelManager::GetAllDistance() const {
    float sum = 0;
    for (std::size_t i = 1; i < checkPoints.size(); ++i) {
        CheckPoint* a = checkPoints[i - 1].get();
        CheckPoint* b = checkPoints[i].get();
        if (a && b)
            sum += math::Distance(a->transform()->position(), b->transform()->position());
    }
    return sum;
}

// ---------------------------------------------------------------- before the first frame

void LevelManager::OnStart() {
    // The UI applies the stored tuning values to the car here.
    OnLevelReady();
    InitializeCheckpoints();
}

// Each index must equal the list position, because RespawnPlayer looks up the previous checkpoint
// with index - 1 and OnPlayerEnterCheckPoint compares indices to tell forward from back.
void LevelManager::InitializeCheckpoints() {
    for (std::size_t i = 0; i < checkPoints.size(); ++i) {
        if (CheckPoint* c = checkPoints[i].get())
            c->index = static_cast<int>(i);
    }
}

// ---------------------------------------------------------------- each frame

void LevelManager::OnFrame() {
    Car* car = playerController_.get();
    if (!car)
        return;
    if (lastCheckPoint) {
        distanceToLastCheckPoint = math::Distance(car->transform()->position(), lastCheckPointPosition_);
    }
    // With fewer than two checkpoints there is no route to measure: progress stays 0.
    float progress = distance > 0 ? (lastDistance + distanceToLastCheckPoint) / distance : 0.0f;
    OnProgressChange(progress);
    CheckHeight();
    CheckLostCar();
    CheckStates();
}

void LevelManager::CheckHeight() {
    Car* car = playerController_.get();
    float y = car->transform()->position().y;
    if (y >= -1 || (currentState != State::Playing && currentState != State::OutOfFuel))
        return;
    if (car->checkForGround)
        car->fallToSea = true;
    if (y < YKillZone) {
        RespawnPlayer(false);
        return;
    }
    if (y <= -3.4f && !isWaterSplashEffectPlaying) {
        isWaterSplashEffectPlaying = true;
        if (splashPool_)
            splashPool_->Take(car->transform()->position(), math::Identity());
        if (auto* sounds = Utilities::Sound::SoundManager::Instance())
            sounds->PlaySound("water_splash", 0);
        // Real time: the splash guard does not stretch with the game's time scale.
        tween::DelayedCall(3.0f, [this] { isWaterSplashEffectPlaying = false; }).BindTo(this);
    }
}

// ---------------------------------------------------------------- a lost car
//
// Whatever the state, a car that has left the course comes back or the level ends, so no level can
// leave the player watching a car that nothing will ever pick up (a bonus level burns no fuel, so it
// never runs dry, and after the final ramp nothing respawns the car).

namespace {
// While driving: seconds off the course before the car is put back (the water's own respawn and the
// stall respawn usually come first; this catches a car caught anywhere else).
constexpr float kOffCourseRespawn = 5.0f;
// After the final ramp: seconds off the course, or at rest short of the pads, before the level ends
// where the car is, and the longest an ordinary finale or a stay on the pads may last (the plane
// finale takes about 9.5 s).
constexpr float kFinaleOffCourse = 1.5f;
constexpr float kFinaleAtRest = 1.0f;
constexpr float kFinaleLongest = 20.0f;
constexpr float kOnPadsLongest = 10.0f;
}  // namespace

bool LevelManager::IsOverCourse() const {
    Transform* t = playerController_->transform();
    // The first thing below the car that is not the car itself. The road, the crossroad and the
    // landing area are tagged; a jump ramp's or a set piece's collider over the road is passed over
    // for a moment only.
    RaycastHit hit;
    return Physics::RaycastIgnoring(t->position() + Vec3(0, 1, 0), Vec3(0, -1, 0), hit, *t, 60.0f,
                                    Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore) &&
           hit.collider->gameObject()->CompareTag("Road");
}

void LevelManager::CheckLostCar() {
    float dt = Time::DeltaTime();
    Car* car = playerController_.get();
    State state = currentState;
    // Over without a completed level is a set piece's pause (a train hit), which ends by itself.
    bool finale = completed_ && (state == State::Over || state == State::OnScorePad);
    if (state != State::Playing && state != State::OutOfFuel && !finale) {
        offCourseSeconds_ = 0;
        return;
    }
    Rigidbody* body = car->CarBody();
    // The plane finale carries the car off the course on purpose.
    bool carried = body && body->isKinematic();
    offCourseSeconds_ = carried || IsOverCourse() ? 0 : offCourseSeconds_ + dt;
    if (state == State::Playing || state == State::OutOfFuel) {
        finaleState_ = State::Idle;
        if (offCourseSeconds_ >= kOffCourseRespawn) {
            offCourseSeconds_ = 0;
            RespawnPlayer(false);
        }
        return;
    }
    if (finaleState_ != state) {
        finaleState_ = state;
        finaleSeconds_ = 0;
        atRestSeconds_ = 0;
    }
    finaleSeconds_ += dt;
    if (state == State::OnScorePad) {
        // The pads stop the car; one that never comes to rest there ends the level all the same.
        if (finaleSeconds_ >= kOnPadsLongest)
            EndFinaleWhereTheCarIs();
        return;
    }
    bool atRest = !carried && body && glm::length(body->velocity()) < 0.2f;
    atRestSeconds_ = atRest ? atRestSeconds_ + dt : 0;
    bool fell = car->transform()->position().y < YKillZone;
    if (fell || offCourseSeconds_ >= kFinaleOffCourse || atRestSeconds_ >= kFinaleAtRest ||
        finaleSeconds_ >= kFinaleLongest)
        EndFinaleWhereTheCarIs();
}

// The level was won at the final ramp: a car that misses the pads ends it where it is, with the score
// it has, and the win sequence runs as from the pads.
void LevelManager::EndFinaleWhereTheCarIs() {
    Car* car = playerController_.get();
    if (Rigidbody* body = car->CarBody(); body && !body->isKinematic()) {
        body->SetVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
        // Below the kill height nothing would ever catch it: it is held there for the orbit.
        if (car->transform()->position().y < YKillZone)
            body->SetIsKinematic(true);
    }
    if (auto* vehicle = car->WheelVehicle())
        vehicle->handbrake = true;
    offCourseSeconds_ = 0;
    ChangeState(State::Stopped);
}

void LevelManager::CheckStates() {
    // The chain below tests the state as it was on entry, so a car that CheckSpeed brings to
    // Stopped starts the finish show on the next frame.
    State state = currentState;
    // cameraStarted lets the start run once; returning to Playing after a respawn or a refill does
    // not repeat it.
    if (state == State::Playing && !cameraStarted) {
        playerController_->StartMoving();
        StartCameraAndGasAndSendData();
    } else if (state == State::Stopped) {
        RotateCamera();
    } else if (state == State::OnScorePad) {
        CheckSpeed();
    }
    // Losing waits until the car has almost stopped, so one that coasts without fuel can still
    // reach the score pad.
    if (currentState == State::OutOfFuel && glm::length(playerController_->CarBody()->velocity()) < 0.2f) {
        LevelLose();
    }
}

void LevelManager::StartCameraAndGasAndSendData() {
    SendLevelStartData();
    SendAttributionEvent("level_start", {{"af_level", std::to_string(LevelNumber())}});
    if (auto* camera = VehicleBehaviour::CameraFollow::Instance())
        camera->StartCamera();
    VehicleBehaviour::WheelVehicle* vehicle = playerController_->WheelVehicle();
    if (auto* sounds = vehicle->GetComponent<VehicleBehaviour::CarSoundManager>())
        sounds->StartEngine();
    for (auto& p : vehicle->gasParticles) {
        if (p)
            p->Play();
    }
    cameraStarted = true;
}

void LevelManager::CheckSpeed() {
    if (glm::length(playerController_->CarBody()->velocity()) < 0.2f)
        ChangeState(State::Stopped);
}

// ---------------------------------------------------------------- fuel

void LevelManager::PlayerControllerOnOnFuelChanged(float fuel) {
    VehicleBehaviour::WheelVehicle* vehicle = playerController_ ? playerController_->WheelVehicle() : nullptr;
    if (!vehicle)
        return;
    if (fuel <= 0) {
        ChangeState(State::OutOfFuel);
        vehicle->outOfFeul = true;
    } else if (vehicle->outOfFeul) {
        ChangeState(State::Playing);
        vehicle->outOfFeul = false;
    }
}

// ---------------------------------------------------------------- respawn and checkpoints

bool LevelManager::IsPositionEmpty(const Vec3& position) const {
    return !Physics::CheckSphere(position, 10.0f, notSpawnOn);
}

void LevelManager::RemoveTrails() {
    for (auto& e : emitters) {
        if (e)
            e->DestroyAll();
    }
}

void LevelManager::RespawnPlayer(bool) {
    Car* car = playerController_.get();
    if (!car)
        return;
    if (currentState != State::OutOfFuel)
        ChangeState(State::Playing);
    RemoveTrails();
    // Walk back one checkpoint at a time while the point is occupied; checkpoint 0 is as far as it goes
    // (and with no accepted checkpoint the start point is used as it is).
    while (!IsPositionEmpty(lastCheckPointPosition_)) {
        CheckPoint* current = lastCheckPoint.get();
        if (!current || current->index <= 0)
            break;
        CheckPoint* previous = checkPoints[static_cast<std::size_t>(current->index - 1)].get();
        if (!previous)
            break;
        lastCheckPoint = Ref<CheckPoint>(previous);
        lastCheckPointPosition_ = previous->transform()->position();
        lastCheckPointRotation_ = previous->transform()->rotation();
    }
    car->transform()->SetPositionAndRotation(lastCheckPointPosition_, lastCheckPointRotation_);
    car->ResetVariables();
    car->InvokeStartSpeed();
    OnRespawn();
}

void LevelManager::OnPlayerEnterCheckPoint(CheckPoint* c) {
    // Only a higher index counts: after checkpoint 4, driving back through 2 changes nothing,
    // while going straight to 6 is accepted.
    if (!c || lastCheckPoint.get() == c || lastCheckPointId_ >= c->index)
        return;
    if (CheckPoint* last = lastCheckPoint.get()) {
        // The first accepted checkpoint adds nothing, as there is none before it. After a skipped
        // checkpoint the direct line is added, which can be shorter than the gaps GetAllDistance
        // summed.
        lastDistance += math::Distance(last->transform()->position(), c->transform()->position());
    }
    // The stretch just driven is now part of lastDistance and would otherwise count twice.
    distanceToLastCheckPoint = 0;
    lastCheckPoint = Ref<CheckPoint>(c);
    lastCheckPointId_ = c->index;
    lastCheckPointPosition_ = c->transform()->position();
    lastCheckPointRotation_ = c->transform()->rotation();
}

// ---------------------------------------------------------------- win

void LevelManager::LevelComplete() {
    if (currentState == State::Over)
        return;
    OnPlayerWin();
    ChangeState(State::Over);
    completed_ = true;
    if (auto* vehicle = playerController_ ? playerController_->WheelVehicle() : nullptr)
        vehicle->isPlayer = false;
    if (levelData_.bonusLevel) {
        score_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{score_} * 3, INT_MAX));  // never wraps
    } else if (levelData_.policeLevel) {
        score_ = 500;
    }
}

void LevelManager::StopCar() {
    if (currentState == State::Stopped || currentState == State::OnScorePad)
        return;
    ChangeState(State::OnScorePad);
    if (auto* vehicle = playerController_ ? playerController_->WheelVehicle() : nullptr)
        vehicle->handbrake = true;
}

void LevelManager::RotateCamera() {
    if (rotating)
        return;
    rotating = true;
    OnCarStopped();
    if (auto* camera = VehicleBehaviour::CameraFollow::Instance())
        camera->RotateAroundTarget(cameraRotationSpeed);
    StartRoutine(InstantiateParticles());
    playerController_->DisableDriftAnimation(2048);
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("win", 0);
    ShowLevelCompleteMenu();
}

Routine LevelManager::InstantiateParticles() {
    while (true) {
        if (particlesPool_ && playerController_) {
            // Braces: the draws are taken in order on every compiler (a call's arguments are not).
            Vec3 offset{static_cast<float>(Random::Range(-4, 4)), Random::Range(2.5f, 5.0f),
                        static_cast<float>(Random::Range(-4, 4))};
            particlesPool_->Take(playerController_->transform()->position() + offset, math::Identity());
        }
        co_await Wait::Seconds(0.25);
    }
}

void LevelManager::ShowLevelCompleteMenu() {
    StartRoutine(DelayShow(1.5f));
    if (keyCollected) {
        ResourceManager::AddResource(ResourceKeys::Key, 1);
        OnKeyBooked();
    }
}

Routine LevelManager::DelayShow(float delay) {
    co_await Wait::Seconds(delay);
    if (ResourceManager::GetResource(ResourceKeys::Key) >= 3) {
        ShowChestMenu();
    } else {
        ShowWinMenu();
    }
}

void LevelManager::ShowChestMenu() {
    if (!chestMenu) {
        Log::Error("The level has no chest menu; showing the win menu");
        ShowWinMenu();
        return;
    }
    // The UI opens the chest menu (it calls ShowWinMenu when it closes).
    OnChestsOffered();
}

void LevelManager::ShowWinMenu() {
    SendLevelEndEvents("Won");
    int nextLevelIndex = LevelList::Instance()->IncreaseLevelIndex();
    if (!winMenu) {
        Log::Error("The level has no win menu");
        return;
    }
    // The UI opens the win menu for nextLevelIndex with Score, the race flag and PlayerRank.
    OnLevelWon(nextLevelIndex);
}

bool LevelManager::TryShowTryCarMenu(std::function<void()> onMenuClose) {
    int i = LevelList::Instance()->Index();
    CarList* cars = CarList::Instance();
    const CarList::CarData& next = cars->GetNextCarData(i);
    // Past the last car's introduction the catalogue falls back to its first car: nothing is due then.
    if (next.introductionLevelIndex < i || next.carName == cars->SelectedCar())
        return false;
    if (i == lastTryCarMenuShowedLevelIndex())
        return false;
    lastTryCarMenuShowedLevelIndex() = i;
    if (!tryCarMenu) {
        Log::Error("The level has no try-car menu");
        return false;
    }
    int before = cars->GetBeforeCarData(i).introductionLevelIndex;
    int span = next.introductionLevelIndex - before;
    // A car introduced at the current index with no earlier one has no distance to go: reached.
    float progress = span > 0 ? static_cast<float>(i - before) / static_cast<float>(span) : 1.0f;
    // The UI opens the try-car menu.
    OnTryCarOffered(next, onMenuClose, progress);
    return true;
}

// ---------------------------------------------------------------- lose

void LevelManager::LevelLose() {
    playerController_->DeactivateConfetti();
    SendLevelEndEvents("Lost");
    keyCollected = false;
    ChangeState(State::Lose);
    if (auto* vehicle = playerController_->WheelVehicle())
        vehicle->isPlayer = false;
    // The mud areas stop their particles; the UI hides the HUD and opens the lose menu.
    OnPlayerLose();
}

// ---------------------------------------------------------------- analytics

int LevelManager::LevelNumber() const {
    // Counts from 0, unlike LevelList::GetCurrentLevelNumber, and is -1 for a scene the catalogue
    // lacks. The analytics events carry this number, so changing its base would break comparison
    // with data already collected.
    return LevelList::Instance()->GetLevelIndex(levelData_.levelName);
}

void LevelManager::SendLevelStartData() {
    Services::Analytics().LogEvent("level_started",
                                   {{"level_number", static_cast<std::int64_t>(LevelNumber())}});
}

void LevelManager::SendAttributionEvent(const std::string& eventType,
                                        const std::map<std::string, std::string>& parameters) {
    Services::Attribution().TrackEvent(eventType, parameters);
}

// Both services get the same status text and level number, so a win or a loss can be matched
// between them.
void LevelManager::SendLevelEndEvents(const std::string& status) {
    int level = LevelNumber();
    Services::Analytics().LogEvent(
        "level_ended", {{"level_status", status}, {"level_number", static_cast<std::int64_t>(level)}});
    SendAttributionEvent("level_end", {{"af_level", std::to_string(level)}, {"af_success", status}});
}

}  // namespace Wrenfold::Brimstack::Manager
