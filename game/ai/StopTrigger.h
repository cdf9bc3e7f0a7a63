// A trigger volume across a cross-traffic lane, armed when the player reaches the crossroad: a traffic
// car crossing it squeals and smokes, and brakes to a halt as it leaves it. Race cars are ignored.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Environment::Crossroad {

class StopTrigger : public engine::Behaviour {
    BRIM_TYPE(StopTrigger)
  public:
    // Layer of colliders the trigger leaves alone (the AI race cars').
    static constexpr int IgnoredLayer = 20;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    static void Describe(engine::Fields&) {}
};

}  // namespace Wrenfold::Brimstack::Environment::Crossroad
