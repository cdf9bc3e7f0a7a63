// The spine of a level: finds the level in the catalogue, puts the selected car in place, holds the
// level state, score and rank, watches the car every frame, respawns it at the last checkpoint and
// runs the win and lose sequences up to the result menus.
#pragma once

#include "engine/core/Engine.h"
#include "game/levels/LevelList.h"

#include <functional>
#include <map>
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

class LevelManager : public engine::Behaviour {
    BRIM_TYPE(LevelManager)
  public:
    enum class State : int {
        Idle = 0,
        Over = 1,
        Playing = 2,
        Stopped = 3,
        OutOfFuel = 4,
        OnScorePad = 5,
        Lose = 6
    };

    static LevelManager* Instance() { return instance_.get(); }
    static void Describe(engine::Fields& f);

    // Properties.
    const LevelSystem::LevelList::LevelData& LevelData() const { return levelData_; }
    Wrenfold::Brimstack::PlayerController* PlayerController() const { return playerController_.get(); }
    int PlayerRank() const { return playerRank_; }
    void SetPlayerRank(int rank) { playerRank_ = rank; }
    int Score() const { return score_; }
    void SetScore(int score) { score_ = score; }

    // Public operations.
    void RespawnPlayer(bool reduceHealth);
    void OnPlayerEnterCheckPoint(CheckPoint* checkPoint);
    void LevelComplete();
    void StopCar();
    void ShowWinMenu();
    bool TryShowTryCarMenu(std::function<void()> onMenuClose);

    // Public fields.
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
    std::function<void()> OnPlayerSliceCube;

    engine::Event<> OnRespawn;
    engine::Event<float> OnProgressChange;
    engine::Event<Wrenfold::Brimstack::PlayerController*> OnPlayerInitialized;
    engine::Event<> OnPlayerWin;

    // Level index at which the try-car menu was last offered; lives for the whole run of the app.
    static inline int lastTryCarMenuShowedLevelIndex = -1;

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
    void InstantiateUI();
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
    void ShowLevelCompleteMenu();
    engine::Routine DelayShow(float delay);
    void ShowChestMenu();
    void LevelLose();
    // Analytics: the level's catalogue position (-1 when it is not listed) and the start/end events.
    int LevelNumber() const;
    void SendLevelStartData();
    void SendAttributionEvent(const std::string& eventType,
                              const std::map<std::string, std::string>& parameters);
    void SendLevelEndEvents(const std::string& status);

    static inline engine::Ref<LevelManager> instance_;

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
