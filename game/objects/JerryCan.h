// The fuel can: a jerry-can boost for the player car at once, then the can flies to the car and
// refills a share of its tank on arrival. It is a kind of Boost and shares its haptic pulse.
#pragma once

#include "game/objects/Boost.h"

namespace Wrenfold::Brimstack {

class PlayerController;

class JerryCan : public Envorment::Boost {
    BRIM_TYPE(JerryCan)
  public:
    float smoothFactor = 4;
    // Share of the tank refilled: fuel += fuelCapacity x increaseFactor.
    float increaseFactor = 0.025f;
    engine::Ref<engine::Transform> target;
    engine::Ref<PlayerController> player;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    engine::Routine Follow();
    void Collect();
};

}  // namespace Wrenfold::Brimstack
