// What the built-in driver knows of the road: its centre line with the width at each point, read from
// the level's road mesh (pairs of left and right edge vertices, one pair per cross-section), or from
// the checkpoints when a level has no such mesh. Points are measured by distance along the centre line
// and lateral offset from it (positive to the right).
#pragma once

#include "engine/core/Math.h"

#include <cstddef>
#include <vector>

namespace brimstack {

class RoadModel {
  public:
    struct Place {
        float along = 0;    // metres from the start of the centre line
        float lateral = 0;  // metres right of the centre line
        float halfWidth = 0;
    };

    // Reads the active scene's road; false (and an empty model) when it has none.
    bool Build();
    bool empty() const { return centre_.size() < 2; }

    // Where a point lies, searching near the last answer first (for a point that moves on smoothly).
    Place Track(const engine::Vec3& p) { return Track(p, track_); }
    // The same for another moving point, with its own search hint.
    Place Track(const engine::Vec3& p, std::size_t& hint) const;
    // Where a point lies, searching the whole road.
    Place Locate(const engine::Vec3& p) const;
    // The world point at a distance along the road and a lateral offset.
    engine::Vec3 PointAt(float along, float lateral) const;
    float Length() const { return dist_.empty() ? 0.0f : dist_.back(); }

  private:
    Place PlaceOf(const engine::Vec3& p, std::size_t i) const;
    std::size_t Nearest(const engine::Vec3& p, std::size_t from, std::size_t to) const;

    std::vector<engine::Vec3> centre_;
    std::vector<engine::Vec3> right_;  // unit, across the road towards the right edge
    std::vector<float> halfWidth_;
    std::vector<float> dist_;
    std::size_t track_ = 0;
};

}  // namespace brimstack
