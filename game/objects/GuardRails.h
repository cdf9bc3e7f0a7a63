// A guard-rail segment: sparks and a sound once when the player car first hits it, and through its
// trigger volume it slides the car along the rail and turns it away at a fixed rate.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/GameModule.h"

namespace Wrenfold::Brimstack {

class PlayerController;

class GuardRails : public engine::Behaviour {
    BRIM_TYPE(GuardRails)
  public:
    // Spark effect; a rail without it gives no contact reaction at all.
    engine::Ref<engine::GameObject> sparkles;
    // The player car, shared by every rail (follows a replaced car through OnPlayerInitialized).
    static PlayerController* player() { return perRuntime().player.get(); }
    bool isSpawn = false;

    void OnCreate() override;
    void OnStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    static void SetPlayer(PlayerController* car);
    struct PerRuntime {
        engine::Ref<PlayerController> player;
    };
    static PerRuntime& perRuntime() { return Core::GameState<PerRuntime>(); }
};

}  // namespace Wrenfold::Brimstack
