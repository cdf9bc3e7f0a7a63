// The trigger volume that starts a backing truck (and replays its sound) every time the player enters it.
#pragma once

#include "game/ai/MovingTruck.h"

namespace Wrenfold::Brimstack::Objects {

class MovingTruckActivator : public engine::Behaviour {
    BRIM_TYPE(MovingTruckActivator)
  public:
    engine::Ref<MovingTruck> movingTruck;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
