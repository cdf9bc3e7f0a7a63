// The game clock: scaled and unscaled frame time, the fixed physics step, the time scale.
// Real in the windowed game, virtual (a fixed frame time) in headless runs and tests.
#pragma once

#include <cstdint>

namespace engine {

struct Clock {
    static constexpr double kMaxDeltaTime = 1.0 / 3.0;

    double deltaTime = 0;          // scaled frame time (capped), or the fixed step inside a physics step
    double unscaledDeltaTime = 0;  // the frame's real length
    double frameDeltaTime = 0;     // scaled frame time, also inside physics steps
    double fixedDeltaTime = 0.02;
    double timeScale = 1;
    double time = 0;          // scaled game time at the start of this frame (or of the physics step)
    double frameTime = 0;     // scaled game time of the frame
    double unscaledTime = 0;  // real time since start
    double fixedTime = 0;     // game time of the last physics step
    double accumulator = 0;   // scaled time not yet consumed by physics steps
    std::uint64_t frameCount = 0;
    std::uint64_t physicsSteps = 0;  // physics steps run so far (routines waiting for one compare)
    bool inPhysicsStep = false;
};

class Time {
  public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float TimeScale();
    static void SetTimeScale(float scale);
    // Scaled game seconds since start.
    static float GameTime();
    // Real seconds since start, unaffected by the time scale.
    static float RealTime();
    static std::uint64_t FrameCount();
    static bool InPhysicsStep();
};

}  // namespace engine
