// An activation trigger on the road: when the player car (or, if allowed, an AI race car) drives into
// it, it switches all its linked set pieces on or off, once per level.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

#include <vector>

namespace Wrenfold::Brimstack::Core {

class Activator : public engine::Behaviour {
    BRIM_TYPE(Activator)
  public:
    // The value handed to Activate.
    bool active = true;
    // An AI race car may also fire the trigger.
    bool activeByAI = false;
    // The linked objects and the activatable components found on them before the first frame.
    std::vector<engine::Ref<engine::GameObject>> objects;
    std::vector<engine::Ref<IActivatable>> activatables;
    bool triggered = false;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    void Fire();
};

}  // namespace Wrenfold::Brimstack::Core
