// The spine of a level: finds the level in the catalogue, puts the selected car in place, holds the
// level state, score and rank, watches the car every frame, respawns it at the last checkpoint and
// runs the win and lose sequences. It announces what happens through its events; the UI (the HUD, the
// main menu and the result menus) subscribes to them and is never named here.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/ObjectPool.h"
#include "engine/services/EventParameters.h"
#include "game/core/GameModule.h"
#include "game/core/ILevelManager.h"
#include "game/levels/LevelList.h"
#include "game/shop/CarList.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VehicleBehaviour::Trails {
class TrailEmitter;
}
namespace Wrenfold::Brimstack {
class PlayerController;
}
namespace Wrenfold::Brimstack::Manager {
class CheckPoint;
}

namespace Wrenfold::Brimstack::Manager {

class LevelManager : public engine::Behaviour, public ILevelManager {
    BRIM_TYPE(LevelManager)
  public:
    // State (Idle, Over, Playing, Stopped, OutOfFuel, OnScorePad, Lose) is ILevelManager's.

    static LevelManager* Instance() { return static_cast<LevelManager*>(ILevelManager::Instance()); }
    static void Describe(engine::Fields& f);

    // Properties.
    const LevelSystem::LevelList::LevelData& LevelData() const { return levelData_; }
    Wrenfold::Brimstack::PlayerController* PlayerController() const { return playerController_.get(); }
    int PlayerRank() const { return playerRank_; }
    void SetPlayerRank(int rank) { playerRank_ = rank; }
    int Score() const { return score_; }
    void SetScore(int score) { score_ = score; }

    // Public operations.
    void RespawnPlayer(bool reduceHealth) override;
    void OnPlayerEnterCheckPoint(CheckPoint* checkPoint);
    void LevelComplete();
    void StopCar();
    void ShowWinMenu();
    bool TryShowTryCarMenu(std::function<void()> onMenuClose);

    // Public fields. Write the state through SetCurrentState, which announces the change.
    State currentState = State::Idle;
    bool onMud = false;
    bool keyCollected = false;
    engine::Ref<engine::GameObject> aiRaceCar;
    // A scene played on its own, outside the level catalogue (the test roads): when the catalogue does
    // not list the scene, it plays as `standaloneLevel` (its name taken from the scene) and says so once,
    // instead of reporting the missing entry as an error. A scene the catalogue lists ignores both.
    bool standalone = false;
    LevelSystem::LevelList::LevelData standaloneLevel;
    engine::Ref<CheckPoint> lastCheckPoint;
    float distance = 0;
    float lastDistance = 0;
    float distanceToLastCheckPoint = 0;
    // Raised by the cube-slicing bonus each time a new cube note sounds.
    engine::Event<> OnPlayerSliceCube;

    engine::Event<> OnRespawn;
    engine::Event<float> OnProgressChange;
    engine::Event<Wrenfold::Brimstack::PlayerController*> OnPlayerInitialized;
    engine::Event<> OnPlayerWin;

    // What else happens to the level, in the order a level meets them. Subscribers made for the level
    // manager's creation (OnLevelCreated) see them all.
    // Before the first frame (the stored tuning is applied to the car then).
    engine::Event<> OnLevelReady;
    // Every change of currentState made through SetCurrentState or by the level manager itself.
    engine::Event<State> OnStateChanged;
    // The car came to rest on the score pads: the win sequence starts.
    engine::Event<> OnCarStopped;
    // The level's key was booked into the wallet.
    engine::Event<> OnKeyBooked;
    // 1.5 s after the car stopped with three keys or more in the wallet: the chests are offered.
    engine::Event<> OnChestsOffered;
    // The win is booked (analytics sent, stored level advanced): the win menu is due for the next index.
    engine::Event<int> OnLevelWon;
    // The next car is offered (TryShowTryCarMenu): its entry, the call for when the offer closes and
    // the progress towards it.
    engine::Event<const Shop::CarList::CarData&, const std::function<void()>&, float> OnTryCarOffered;
    // The car ran out of fuel and came to rest: the level is lost (state Lose).
    engine::Event<> OnPlayerLose;

    // Raised in every level manager's creation, after the car is set up and before the route is
    // measured: the UI builds the main menu and the HUD here and subscribes to the events above.
    static engine::Event<LevelManager&>& OnLevelCreated() { return perRuntime().onLevelCreated; }
    static engine::Event<LevelManager&>& OnLevelCreated(Core::GameModule& game) {
        return game.State<PerRuntime>().onLevelCreated;
    }

    // ILevelManager.
    State CurrentState() const override { return currentState; }
    void SetCurrentState(State state) override;
    engine::Event<>& Respawned() override { return OnRespawn; }
    engine::GameObject* AiRaceCar() const override { return aiRaceCar.get(); }
    ::LevelType Theme() const override { return levelData_.levelType; }

    // Level index at which the try-car menu was last offered; lives as long as the runtime (the whole
    // run of the app), across scene loads.
    static int& lastTryCarMenuShowedLevelIndex() { return perRuntime().lastTryCarMenuShowedLevelIndex; }

    // Scene data.
    engine::LayerMask notSpawnOn;
    engine::Ref<engine::GameObject> particles;
    std::vector<engine::Ref<CheckPoint>> checkPoints;
    float cameraRotationSpeed = 100;
    float YKillZone = -20;
    engine::Ref<engine::GameObject> inGameMenuPrefab;
    engine::Ref<engine::GameObject> mainMenuPrefab;
    engine::Ref<engine::GameObject> waterSplashEffect;
    engine::Ref<engine::GameObject> winMenu;
    engine::Ref<engine::GameObject> loseMenu;
    engine::Ref<engine::GameObject> chestMenu;
    engine::Ref<engine::GameObject> tryCarMenu;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    // Respawn point (read by tests and the HUD's distance logic).
    const engine::Vec3& lastCheckPointPosition() const { return lastCheckPointPosition_; }
    const engine::Quat& lastCheckPointRotation() const { return lastCheckPointRotation_; }
    int lastCheckPointId() const { return lastCheckPointId_; }

  private:
    void InitializeLevelData();
    void InitializeCar();
    void InitializePlayer(Wrenfold::Brimstack::PlayerController* player);
    float GetAllDistance() const;
    void InitializeCheckpoints();
    void CheckHeight();
    void CheckLostCar();
    bool IsOverCourse() const;
    void EndFinaleWhereTheCarIs();
    void CheckStates();
    void StartCameraAndGasAndSendData();
    void PlayerControllerOnOnFuelChanged(float fuel);
    bool IsPositionEmpty(const engine::Vec3& position) const;
    void RemoveTrails();
    void CheckSpeed();
    void RotateCamera();
    engine::Routine InstantiateParticles();
    // Copies of the celebration and the water splash, made while the level loads.
    std::unique_ptr<engine::ObjectPool> particlesPool_, splashPool_;
    void ShowLevelCompleteMenu();
    engine::Routine DelayShow(float delay);
    void ShowChestMenu();
    void LevelLose();
    // Sets currentState and raises OnStateChanged when it changed.
    void ChangeState(State state);
    // Analytics: the level's catalogue position (-1 when it is not listed) and the start/end events.
    int LevelNumber() const;
    void SendLevelStartData();
    void SendAttributionEvent(const std::string& eventType, const engine::AttributionParameters& parameters);
    void SendLevelEndEvents(const std::string& status);

    // Per-runtime state (see game/core/GameModule.h); the instance itself is ILevelManager's.
    struct PerRuntime {
        int lastTryCarMenuShowedLevelIndex = -1;
        engine::Event<LevelManager&> onLevelCreated;
    };
    static PerRuntime& perRuntime() { return Core::GameState<PerRuntime>(); }

    LevelSystem::LevelList::LevelData levelData_;
    engine::Ref<Wrenfold::Brimstack::PlayerController> playerController_;
    int playerRank_ = 1;
    int score_ = 0;
    bool rotating = false;
    bool cameraStarted = false;
    std::vector<engine::Ref<VehicleBehaviour::Trails::TrailEmitter>> emitters;
    engine::Vec3 lastCheckPointPosition_{0.0f};
    engine::Quat lastCheckPointRotation_{1, 0, 0, 0};
    bool isWaterSplashEffectPlaying = false;
    int lastCheckPointId_ = 0;
    // The lost-car watch: how long the car has been off the course, and how long the level has been in
    // its current finale state (Over or OnScorePad).
    bool completed_ = false;  // the car reached the final ramp
    float offCourseSeconds_ = 0;
    float finaleSeconds_ = 0;
    float atRestSeconds_ = 0;
    State finaleState_ = State::Idle;
};

}  // namespace Wrenfold::Brimstack::Manager
