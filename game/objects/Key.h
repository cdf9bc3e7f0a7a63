// A chest key on the road: spins in place; touching it with the player car marks the level as having
// yielded a key (booked into the wallet when the level is won), unless the wallet already holds three.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/GameModule.h"

namespace Wrenfold::Brimstack::Objects {

class Key : public engine::Behaviour {
    BRIM_TYPE(Key)
  public:
    // Keys touched since the last key of a scene started (per runtime).
    static int& count() { return Core::GameState<PerRuntime>().count; }
    // Spin in degrees per second.
    float speed = 90;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    struct PerRuntime {
        int count = 0;
    };
};

}  // namespace Wrenfold::Brimstack::Objects
