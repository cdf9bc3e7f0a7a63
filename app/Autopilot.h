// The built-in driver: plays a level through the real input path, as a finger would. Each frame it
// looks at the route ahead (the level's checkpoints), decides how much to steer, and works the
// selected control: holds the left or right button, drags across the screen, or turns the wheel.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"

namespace brimstack {

class Autopilot {
  public:
    explicit Autopilot(engine::Runtime& rt);
    ~Autopilot();
    // Where the finger is this frame (called by the input stage before sampling).
    void Drive();
    void BeforeFrame() {}
    // The steering the driver wanted in the last frame, -1..1.
    float DesiredSteer() const { return desired_; }

  private:
    struct Finger {
        bool down = false;
        engine::Vec2 position{0.0f};
    };
    float SteerTowardsRoute();
    Finger HoldButtons(float steer);
    Finger Drag(float steer);
    Finger TurnWheel(float steer);

    engine::Runtime& rt_;
    float desired_ = 0;
    int framesSeen_ = 0;
    bool started_ = false;
    engine::Vec2 dragStart_{0.0f};
    bool dragging_ = false;
};

}  // namespace brimstack
