// The spawn trigger of one AI car: when the player car drives into it, a copy of the AI car's
// template appears at the spawn point and is handed its route. Once per level.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <vector>

namespace Wrenfold::Brimstack::Manager {

class AIManager : public engine::Behaviour {
    BRIM_TYPE(AIManager)
  public:
    // The AI car to spawn; its route follower takes the waypoints.
    engine::Ref<engine::GameObject> AIPrefab;
    std::vector<engine::Ref<engine::Transform>> wayPoints;
    engine::Ref<engine::Transform> spawnPos;
    bool triggered = false;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    engine::Ref<engine::GameObject> ready_;  // the car to spawn, copied inactive when the level starts
};

}  // namespace Wrenfold::Brimstack::Manager
