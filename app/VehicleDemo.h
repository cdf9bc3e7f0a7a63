// A headless drive of the physics test scene: a scripted driver takes the car up to cruise speed
// with the player car's start ramp, follows the road's waypoints through the bend and over the
// ramp, then stops it with the handbrake at the scene's brake point (see DemoCourse.h). The summary says how
// far, how fast, and what happened.
#pragma once

#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

#include <string>

namespace brimstack {

struct VehicleDemoOptions {
    std::string scene = "test/PhysicsTest";
    double frameSeconds = 1.0 / 60.0;
    // The run ends this long after the car came to rest, or at the time limit.
    double restSeconds = 1.0;
    double maxSeconds = 90.0;
};

// Loads the scene into rt (registering the game's types and installing its modules) and drives it.
// Summary keys: "scene", "distance" (m), "topSpeed", "finalSpeed" (game units), "seconds",
// "frames", "cruiseReachedAt" (s, or null), "cruiseSpeed" (mean speed from then on), "tookBend", "jumped",
// "airSeconds", "stopped", "stopPosition"; "error" when the scene could not be loaded or has no course.
nlohmann::json RunVehicleDemo(engine::Runtime& rt, const VehicleDemoOptions& options = {});

}  // namespace brimstack
