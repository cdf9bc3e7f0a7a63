// A crossroad with cross traffic and traffic lights: activated, it shows red and starts its parked
// cross-traffic cars; when the player reaches it, it turns green and arms its stop triggers, which brake
// the cross traffic to a halt.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

#include <vector>

namespace Wrenfold::Brimstack::Environment::Crossroad {

class Crossroad : public engine::Behaviour, public Core::IActivatable {
    BRIM_TYPE(Crossroad)
  public:
    std::vector<engine::Ref<engine::GameObject>> AICars;
    std::vector<engine::Ref<engine::GameObject>> stopTriggers;
    engine::Ref<engine::GameObject> redLights;
    engine::Ref<engine::GameObject> greenLights;
    bool activated = false;

    void Activate(bool active) override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    void StartCrossTraffic();
};

}  // namespace Wrenfold::Brimstack::Environment::Crossroad
