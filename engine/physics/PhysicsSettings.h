// The physics settings of a runtime: gravity, the 32x32 layer collision matrix, whether queries hit
// triggers by default, and the solver's iterations. The runtime's physics module holds them and reads
// content/PhysicsSettings.json when it is installed, if the file exists:
//   {"kind": "physics-settings", "gravity": [0, -9.81, 0], "queriesHitTriggers": true,
//    "solverIterations": 10, "ignoreLayerCollisions": [[3, 22], ...]}
// The static functions read and change the current runtime's settings (a ModuleError when physics is
// not installed there).
#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class PhysicsSettings {
  public:
    static constexpr int kLayerCount = 32;

    // One runtime's settings, as its physics module keeps them.
    struct Values {
        Vec3 gravity{0.0f, -9.81f, 0.0f};
        std::array<std::uint32_t, kLayerCount> masks;  // bit b of masks[a]: layers a and b collide
        bool queriesHitTriggers = true;
        int solverIterations = 10;
        std::uint64_t version = 1;  // bumped on every change, so worlds refresh their filters
        Values() { masks.fill(~0u); }
        std::uint32_t CollisionMask(int layer) const {
            return layer >= 0 && layer < kLayerCount ? masks[static_cast<std::size_t>(layer)] : 0u;
        }
    };
    // The current runtime's settings.
    static Values& Current();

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
    static bool Apply(Values& into, const nlohmann::json& doc, std::string* error);
    // Reads content/<path>.json if it exists. A broken file is reported and leaves the settings as
    // they were; a missing one is not an error.
    static bool LoadFromContent(std::string_view path = "PhysicsSettings");
    static bool LoadFromContent(Values& into, std::string_view path = "PhysicsSettings");

    // Bumped on every change, so worlds can refresh their filters.
    static std::uint64_t version();
};

}  // namespace engine
