// Test access to the final ramp's private state, for the finale and plane-shot tests.
#pragma once

#include "game/environment/FinalRamp.h"

namespace Wrenfold::Brimstack::Environment {
struct FinalRampProbe {
    static bool reducingVel(const FinalRamp& r) { return r.reducingVel; }
    static bool isPathCompleted(const FinalRamp& r) { return r.isPathCompleted; }
    static float ratio(const FinalRamp& r) { return r.ratio; }
    static engine::GameObject* plane(const FinalRamp& r) { return r.plane.get(); }
};
}  // namespace Wrenfold::Brimstack::Environment
