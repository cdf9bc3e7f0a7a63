// A figure already lying on the road: each time the player car drives into it, its animation stops and
// its parts flip between limp (falling freely) and frozen where they lie.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Objects {

class DeadStickman : public engine::Behaviour {
    BRIM_TYPE(DeadStickman)
  public:
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields&) {}
};

}  // namespace Wrenfold::Brimstack::Objects
