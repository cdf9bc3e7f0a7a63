// The magnet flight of coins and fuel cans: each frame the pickup covers the share frame time x pull
// of the way to its target, and the pull grows by one a frame. The first frame always moves; arrival
// (within 1.75 m) is tested from the second frame on.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace Wrenfold::Brimstack::Objects {

class MagnetFlight {
  public:
    MagnetFlight() = delete;
    static constexpr float ArrivalDistance = 1.75f;

    // One frame's move of `self` towards `target`; raises the pull.
    template <class Pull>
    static void Step(engine::Transform& self, const engine::Transform& target, Pull& smoothFactor) {
        float t = engine::math::Clamp01(engine::Time::DeltaTime() * static_cast<float>(smoothFactor));
        engine::Vec3 p = self.position();
        self.SetPosition(p + (target.position() - p) * t);
        smoothFactor += 1;
    }
    static bool Arrived(const engine::Transform& self, const engine::Transform& target) {
        return engine::math::Distance(self.position(), target.position()) <= ArrivalDistance;
    }
};

}  // namespace Wrenfold::Brimstack::Objects
