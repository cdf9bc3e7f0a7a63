// The course of a test-drive scene, read from the scene itself: the children of "Waypoints" are the
// road's centre line in driving order, and "BrakePoint" marks where the car is stopped on the road's
// last straight (the trailing waypoints that lie on one line).
#pragma once

#include "engine/core/Math.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace brimstack {

struct DemoCourse {
    std::vector<engine::Vec3> route;
    engine::Vec3 straightStart{0.0f};  // first waypoint of the last straight
    engine::Vec3 straightDir{0.0f};    // its heading, horizontal and of unit length
    engine::Vec3 brakePoint{0.0f};

    // Horizontal metres along the last straight from its start (negative before it).
    float AlongStraight(const engine::Vec3& p) const;
    // Horizontal metres off the last straight's centre line.
    float OffStraight(const engine::Vec3& p) const;
    // True once p has crossed the line through the brake point across the last straight.
    bool PastBrakePoint(const engine::Vec3& p) const;
    // Metres along the route from the point of it nearest to `from` up to the brake point.
    float LengthToBrakePoint(const engine::Vec3& from) const;
};

// The course of the scene, or nullopt with the reason in `error` when the scene lacks one.
std::optional<DemoCourse> ReadDemoCourse(const engine::Scene& scene, std::string& error);

}  // namespace brimstack
