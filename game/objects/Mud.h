// A mud patch: while the player car is inside, its speed and speed limit drop and it burns more fuel;
// leaving restores the values saved on entry. The HUD's mud warning glows meanwhile.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::Objects {

class Mud : public engine::Behaviour {
    BRIM_TYPE(Mud)
  public:
    // Share of speed and speed limit taken away on entry.
    float decreaseSpeedFactor = 0.4f;
    float increaseBurnFactor = 0.3f;
    // The car's values from before the mud, restored on leaving.
    float carMaxSpeed = 0;
    float carBurnRate = 0;
    engine::Ref<PlayerController> player;
    // The slowdown has been applied; cleared 2 s later.
    bool foundCar = false;

    void ResetMud() { foundCar = false; }

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    // The saved values are the car's own: set on the first entry, cleared on leaving.
    bool inside_ = false;
};

}  // namespace Wrenfold::Brimstack::Objects
