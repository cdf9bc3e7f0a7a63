// A boost strip on the road: boosts the player car (at most once a second) and AI race cars.
#pragma once

#include "game/objects/Boost.h"

class BoostPad : public Wrenfold::Brimstack::Envorment::Boost {
    BRIM_TYPE(BoostPad)
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};
