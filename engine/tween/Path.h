// A path through waypoints, walked by distance: a centripetal Catmull-Rom curve (or straight legs)
// through every point, measured so that equal steps of the fraction cover equal lengths.
#pragma once

#include "engine/core/FramePool.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine::tween {

enum class PathShape { CatmullRom, Linear };

// A path's points and its length table live in the runtime's frame pool: a path tween started in play
// takes no heap allocation.
using PathPoints = std::vector<Vec3, PoolAllocator<Vec3>>;

class WaypointPath {
  public:
    WaypointPath() = default;
    // resolution: samples per leg used to measure the curve (at least 1; higher follows tight bends
    // at a more even speed). A closed path runs from the last point back to the first.
    WaypointPath(PathPoints points, PathShape shape = PathShape::CatmullRom, bool closed = false,
                 int resolution = 10);

    // Position at a fraction of the length: 0 is the first point, 1 the last (or the first again when
    // closed). Open paths clamp the fraction; closed ones wrap it.
    Vec3 PointAt(float fraction) const;
    // Unit direction of travel at a fraction (zero for a path of one point).
    Vec3 DirectionAt(float fraction) const;
    float Length() const { return length_; }
    const PathPoints& points() const { return points_; }
    bool closed() const { return closed_; }
    int legCount() const;

  private:
    // Point on leg i at curve parameter u in [0, 1].
    Vec3 Leg(int i, float u) const;
    Vec3 LegDerivative(int i, float u) const;
    // Leg index and curve parameter at a distance along the path.
    void Locate(float distance, int& leg, float& u) const;
    const Vec3& P(int i) const;
    Vec3 Control(int i) const;  // a point or, beyond the ends of an open path, a mirrored one

    PathPoints points_;
    PathShape shape_ = PathShape::CatmullRom;
    bool closed_ = false;
    int resolution_ = 10;
    std::vector<float, PoolAllocator<float>>
        cumulative_;  // length at each sample, resolution_ samples per leg, plus the start
    float length_ = 0;
};

}  // namespace engine::tween
