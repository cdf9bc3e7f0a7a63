// What the folders below the level manager (the steering controls and the player car) ask of the running
// level: its state, a respawn, the respawn event, the AI race cars' layer marker and the level's theme.
// The level manager implements it and registers itself as the live one; callers above it use
// LevelManager::Instance() instead.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/core/GameModule.h"
#include "game/core/LevelType.h"

namespace engine {
class GameObject;
}

namespace Wrenfold::Brimstack::Manager {

class ILevelManager {
  public:
    // The level state (`LevelManager::State`).
    enum class State : int {
        Idle = 0,
        Over = 1,
        Playing = 2,
        Stopped = 3,
        OutOfFuel = 4,
        OnScorePad = 5,
        Lose = 6
    };

    // The live level manager of the current runtime, or null.
    static ILevelManager* Instance() { return Core::GameState<PerRuntime>().instance.get(); }

    virtual State CurrentState() const = 0;
    virtual void SetCurrentState(State state) = 0;
    virtual void RespawnPlayer(bool reduceHealth) = 0;
    // Raised after every respawn of the player car.
    virtual engine::Event<>& Respawned() = 0;
    // The object whose layer the AI race cars' colliders are on, or null.
    virtual engine::GameObject* AiRaceCar() const = 0;
    virtual ::LevelType Theme() const = 0;

  protected:
    ~ILevelManager() = default;
    static void SetInstance(engine::Ref<ILevelManager> level) {
        Core::GameState<PerRuntime>().instance = std::move(level);
    }

  private:
    struct PerRuntime {
        engine::Ref<ILevelManager> instance;
    };
};

}  // namespace Wrenfold::Brimstack::Manager
