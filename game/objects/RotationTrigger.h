// A trigger volume that sends the player back to the last checkpoint 2 s after something on layer 13
// (a car gone the wrong way round) enters it; every entry schedules its own respawn.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Objects {

class RotationTrigger : public engine::Behaviour {
    BRIM_TYPE(RotationTrigger)
  public:
    static constexpr int WatchedLayer = 13;

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void CallRespawn();
    static void Describe(engine::Fields&) {}
};

}  // namespace Wrenfold::Brimstack::Objects
