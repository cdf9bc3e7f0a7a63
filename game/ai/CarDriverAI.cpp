#include "game/ai/CarDriverAI.h"

#include "game/ai/CarDriver.h"

using engine::Vec3;
namespace math = engine::math;

namespace {
// Far from a waypoint ahead, a fast car holds its speed instead of accelerating into it.
constexpr float kBrakeDistance = 30;
constexpr float kBrakeSpeed = 40;
// A waypoint behind the car this close is turned towards at held speed.
constexpr float kTurnBackDistance = 25;
// At a reached waypoint a car faster than this holds its speed; slower ones coast.
constexpr float kCoastSpeed = 15;
}  // namespace

void CarDriverAI::Describe(engine::Fields& f) {
    f.Field("wayPoints", &CarDriverAI::wayPoints).Field("stopped", &CarDriverAI::stopped);
}

void CarDriverAI::OnCreate() {
    carDriver = engine::Ref<CarDriver>(GetComponent<CarDriver>());
}

void CarDriverAI::OnFrame() {
    CarDriver* driver = carDriver.get();
    if (wayPoints.empty() || !driver)
        return;
    count = math::Clamp(count, 0, static_cast<int>(wayPoints.size()) - 1);
    if (engine::Transform* w = wayPoints[static_cast<std::size_t>(count)].get())
        targetPosition = w->position();
    engine::Transform& me = *transform();
    Vec3 to = targetPosition - me.position();
    float d = math::Magnitude(to);
    float forward = 0;
    float turn = 0;
    if (d > AdvanceRadius) {
        Vec3 dir = to / d;
        bool ahead = glm::dot(dir, me.forward()) > 0;
        if (ahead) {
            forward = d < kBrakeDistance && driver->speed > kBrakeSpeed ? -1.0f : 1.0f;
        } else {
            forward = d <= kTurnBackDistance ? -1.0f : 1.0f;
        }
        turn = math::SignedAngle(me.forward(), dir, math::kUp) > 0 ? 1.0f : -1.0f;
    } else {
        if (count < static_cast<int>(wayPoints.size()) - 1)
            ++count;
        forward = driver->speed > kCoastSpeed ? -1.0f : 0.0f;
    }
    if (!stopped) {
        driver->forwardAmount = forward;
        driver->turnAmount = turn;
    }
}
