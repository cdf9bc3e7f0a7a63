// The route follower of an AI car as its spawner sees it: the ordered waypoints it is to follow. The
// AI car's route follower implements it; the spawn trigger hands every car it creates its route.
#pragma once

#include "engine/core/Object.h"

#include <vector>

namespace engine {
class Transform;
}

class ICarDriverAI {
  public:
    virtual ~ICarDriverAI() = default;
    virtual void SetWayPoints(const std::vector<engine::Ref<engine::Transform>>& wayPoints) = 0;
};
