// A coin on the road: flies to whatever touched it and, on arrival, adds one to the level's coin score
// (also when an AI car took it), with the coin sound and a pickup burst.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack {

class Coin : public engine::Behaviour {
    BRIM_TYPE(Coin)
  public:
    // Starting pull of the flight; grows by one every frame of it.
    int smoothFactor = 4;
    // The pickup burst created where the coin is collected.
    engine::Ref<engine::GameObject> particleSystem;
    // What the coin flies to; set at the first touch.
    engine::Ref<engine::Transform> target;

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
    // One score point, the coin sound and the burst; the coin goes (also used by coin carriers).
    void Collect();

  private:
    engine::Routine Follow();
};

}  // namespace Wrenfold::Brimstack
