// Haptic feedback for leaving the road: ten times a second of game time at most, a short pulse while
// any probe point of the car is above ground that is not road. The probes look past the car's own
// colliders (its body, its rail sensor): they feel the ground, never the car.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/LayerMask.h"

#include <vector>

namespace Wrenfold::Brimstack {

class VibrationPoint : public engine::Behaviour {
    BRIM_TYPE(VibrationPoint)
  public:
    static constexpr float Interval = 0.1f;
    static constexpr float ProbeLength = 32;
    static constexpr int PulseMilliseconds = 50;

    std::vector<engine::Ref<engine::Transform>> points;

    bool IsWheelInLine() const;
    // Pulses given so far (read by the run summary).
    int Pulses() const { return pulses_; }

    void OnStart() override;
    static void Describe(engine::Fields& f);

  private:
    engine::Routine VibrateLoop();

    int pulses_ = 0;
    engine::LayerMask probeMask_;
};

}  // namespace Wrenfold::Brimstack
