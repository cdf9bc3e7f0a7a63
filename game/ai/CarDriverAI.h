// The route follower of an AI car: each frame it aims at the current waypoint of its route, moves on
// to the next one when it is close, and writes a forward and a turn amount into the car's driver. At
// the last waypoint the car coasts to rest near it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/ICarDriverAI.h"

#include <vector>

class CarDriver;

class CarDriverAI : public engine::Behaviour, public ICarDriverAI {
    BRIM_TYPE(CarDriverAI)
  public:
    engine::Vec3 targetPosition{0.0f};
    // Index of the waypoint aimed at.
    int count = 0;
    std::vector<engine::Ref<engine::Transform>> wayPoints;
    // Still aims, but no longer drives (a stopped car).
    bool stopped = false;

    // Waypoints nearer than this count as reached.
    static constexpr float AdvanceRadius = 15;

    void OnCreate() override;
    void OnFrame() override;
    static void Describe(engine::Fields& f);

    void SetTargetPosition(const engine::Vec3& target) { targetPosition = target; }
    void SetWayPoints(const std::vector<engine::Ref<engine::Transform>>& route) override {
        wayPoints = route;
    }

  private:
    engine::Ref<CarDriver> carDriver;
};
