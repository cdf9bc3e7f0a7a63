#include "app/Autopilot.h"

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SteeringWheel.h"
#include "game/controls/Controller.h"
#include "game/controls/Swap.h"
#include "game/controls/TapAndHold.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

#include <cmath>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::Manager::CheckPoint;
using Wrenfold::Brimstack::Manager::LevelManager;
using namespace Wrenfold::Brimstack::UI::Controllers;

namespace {
// The driver aims at a point this far ahead along the checkpoints.
constexpr float kLookAhead = 24.0f;
// Degrees of heading error that ask for full lock.
constexpr float kFullLockAngle = 30.0f;
// Frames the driver waits before its first touch (the level shows its start screen first).
constexpr int kFirstTouchFrame = 30;
}  // namespace

Autopilot::Autopilot(Runtime& rt) : rt_(rt) {
    Input::SetDriver([this] { Drive(); });
}

Autopilot::~Autopilot() {
    Input::SetDriver({});
}

float Autopilot::SteerTowardsRoute() {
    LevelManager* lm = LevelManager::Instance();
    auto* car = lm ? lm->PlayerController() : nullptr;
    if (!car)
        return 0;
    Vec3 pos = car->transform()->position();
    Vec3 fwd = car->transform()->forward();
    // First checkpoint ahead of the car and far enough away; then aim at it.
    const auto& cps = lm->checkPoints;
    Vec3 target = pos + fwd * kLookAhead;
    int from = lm->lastCheckPoint ? lm->lastCheckPointId() : 0;
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < cps.size(); ++i) {
        CheckPoint* c = cps[i].get();
        if (!c)
            continue;
        Vec3 p = c->transform()->position();
        Vec3 to = p - pos;
        to.y = 0;
        if (glm::length(to) < kLookAhead || glm::dot(to, fwd) < 0)
            continue;
        target = p;
        break;
    }
    Vec3 to = target - pos;
    to.y = 0;
    Vec3 flatFwd(fwd.x, 0, fwd.z);
    float angle = math::SignedAngle(flatFwd, to, math::kUp);
    return math::Clamp(angle / kFullLockAngle, -1.0f, 1.0f);
}

Autopilot::Finger Autopilot::HoldButtons(float steer) {
    Finger f;
    GameObject* control = Controller::ControllerGameObject();
    auto* tap = control ? control->GetComponentInChildren<TapAndHold>() : nullptr;
    if (!tap)
        return f;
    JoyButton* button = steer > 0.15f    ? tap->moveRightButton.get()
                        : steer < -0.15f ? tap->moveLeftButton.get()
                                         : nullptr;
    if (!button)
        return f;
    auto* rect = button->GetComponent<RectTransform>();
    if (!rect)
        return f;
    f.down = true;
    f.position = rect->ScreenCenter();
    return f;
}

Autopilot::Finger Autopilot::Drag(float steer) {
    Finger f;
    float sensitivity = Swap::Sensitivity() > 0 ? Swap::Sensitivity() : 3.0f;
    Vec2 centre = Screen::size() * 0.5f;
    if (!dragging_) {
        dragging_ = true;
        dragStart_ = centre;
        f.down = true;
        f.position = centre;
        return f;
    }
    // Full lock is a drag of 1 / sensitivity of the screen width.
    f.down = true;
    f.position = {dragStart_.x + steer * static_cast<float>(Screen::width()) / sensitivity, dragStart_.y};
    return f;
}

Autopilot::Finger Autopilot::TurnWheel(float steer) {
    Finger f;
    GameObject* control = Controller::ControllerGameObject();
    auto* wheel = control ? control->GetComponentInChildren<SteeringWheel>() : nullptr;
    if (!wheel)
        return f;
    Vec2 c = wheel->CenterPoint();
    auto* rect = wheel->GetComponent<RectTransform>();
    float radius = rect ? rect->ScreenRect().size().x * 0.4f : 100.0f;
    // The finger sits on the rim and turns it: clockwise (to the right) for positive steering.
    float turn = steer * wheel->maximumSteeringAngle * kDeg2Rad;
    if (!dragging_) {
        dragging_ = true;
        f.down = true;
        f.position = c + Vec2(0, radius);
        return f;
    }
    f.down = true;
    f.position = c + Vec2(std::sin(turn), std::cos(turn)) * radius;
    return f;
}

void Autopilot::Drive() {
    ++framesSeen_;
    LevelManager* lm = LevelManager::Instance();
    if (!lm || framesSeen_ < kFirstTouchFrame) {
        Input::SetPointer(Screen::size() * 0.5f, false);
        return;
    }
    desired_ = SteerTowardsRoute();
    bool playing = lm->currentState == LevelManager::State::Playing ||
                   lm->currentState == LevelManager::State::OutOfFuel;
    Finger f;
    switch (Controller::SelectedControllerType()) {
        case Controller::ControllerType::TapAndHold:
            // The first touch is a press of the button the route asks for (or the right one).
            f = HoldButtons(started_ ? desired_ : (desired_ < 0 ? -1.0f : 1.0f));
            break;
        case Controller::ControllerType::Swap:
            f = Drag(desired_);
            break;
        case Controller::ControllerType::SteeringWheel:
            f = TurnWheel(started_ ? desired_ : 0.0f);
            break;
    }
    if (playing)
        started_ = true;
    if (!f.down)
        dragging_ = false;
    Input::SetPointer(f.position, f.down);
}

}  // namespace brimstack
