// A mud patch: while the player car is inside, its speed and speed limit drop and it burns more fuel;
// leaving takes off again what entering applied, so the slowdown composes with a boost that starts or
// ends inside. The HUD's mud warning glows meanwhile.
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
    // The car's values on the first entry (for inspection; leaving undoes the factors instead, since a
    // boost may raise or reset the limit while the car is inside).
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
    // The factors this patch applied to `player` since it entered; taken off again on leaving.
    bool inside_ = false;
    float appliedSpeedShare_ = 1;
    float appliedBurnFactor_ = 1;
};

}  // namespace Wrenfold::Brimstack::Objects
