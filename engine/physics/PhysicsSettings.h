// Process-wide physics settings: gravity, the 32x32 layer collision matrix and whether queries hit
// triggers by default. Read from content/PhysicsSettings.json by InstallPhysics when the file exists:
//   {"kind": "physics-settings", "gravity": [0, -9.81, 0], "queriesHitTriggers": true,
//    "solverIterations": 10, "ignoreLayerCollisions": [[3, 22], ...]}
#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class PhysicsSettings {
  public:
    static constexpr int kLayerCount = 32;

    static Vec3 gravity();
    static void SetGravity(const Vec3& g);
    // Whether colliders on layers a and b pass through each other (and overlook each other's triggers).
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    // The layers that colliders on `layer` collide with, as a bit mask.
    static std::uint32_t CollisionMask(int layer);
    // Default of the queries' trigger choice.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);
    static int solverIterations();
    static void SetSolverIterations(int n);

    static void ResetToDefaults();
    // Applies a settings document; on any error nothing changes and the reason is returned.
    static bool Apply(const nlohmann::json& doc, std::string* error);
    // Reads content/<path>.json if it exists. A broken file is reported and leaves the settings as
    // they were; a missing one is not an error.
    static bool LoadFromContent(std::string_view path = "PhysicsSettings");

    // Bumped on every change, so worlds can refresh their filters.
    static std::uint64_t version();
};

}  // namespace engine
