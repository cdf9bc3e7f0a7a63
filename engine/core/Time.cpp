/*
 * Forwards static time queries to the clock of whichever Runtime is current at the call, narrowing
 * the stored doubles to float.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace engine {

namespace {
Clock& C() {
    return Runtime::Current().clock();
}
}  // namespace

float Time::DeltaTime() {
    return static_cast<float>(C().deltaTime);
}
float Time::UnscaledDeltaTime() {
    return static_cast<float>(C().unscaledDeltaTime);
}
float Time::FixedDeltaTime() {
    return static_cast<float>(C().fixedDeltaTime);
}
void Time::SetFixedDeltaTime(float seconds) {
    // Zero, negative and NaN steps are ignored, and the previous step stays in force.
    if (seconds > 0.0f)
        C().fixedDeltaTime = seconds;
}
float Time::TimeScale() {
    return static_cast<float>(C().timeScale);
}
void Time::SetTimeScale(float scale) {
    // Negative scales are stored as 0, so setting -0.5 reads back as 0.
    C().timeScale = scale < 0.0f ? 0.0f : scale;
}
float Time::GameTime() {
    return static_cast<float>(C().time);
}
float Time::RealTime() {
    return static_cast<float>(C().unscaledTime);
}
std::uint64_t Time::FrameCount() {
    return C().frameCount;
}
bool Time::InPhysicsStep() {
    return C().inPhysicsStep;
}

}  // namespace engine
