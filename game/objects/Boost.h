// The base of every boosting trigger on the road (boost pads, fuel cans): a haptic pulse when the
// player car touches it, the boost value handed to the car, and the pad's one-second lockout flag.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Envorment {

class Boost : public engine::Behaviour {
    BRIM_TYPE(Boost)
  public:
    // The car's speed is multiplied by boost + 1.
    float boost = 0;
    // Lockout: cleared 1 s after the first touch that found it clear.
    bool isBoosting = false;
    int vibrationTimeMilliSecond = 500;

    void ResetBoosting() { isBoosting = false; }

    void OnCreate() override;
    // The shared reaction: vibrate for the player car and schedule the lockout's end.
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Envorment
