// Steering wheel control: angle tracking of the holding finger and the return when released.
#include "engine/ui/SteeringWheel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine {

// These names are the keys content uses for the four tunable settings; the grip state and the
// current angle are not listed, so they stay run-time only.
void SteeringWheel::Describe(Fields& f) {
    f.Field("maximumSteeringAngle", &SteeringWheel::maximumSteeringAngle)
        .Field("wheelReleasedSpeed", &SteeringWheel::wheelReleasedSpeed)
        .Field("horizontalAxis", &SteeringWheel::horizontalAxis)
        .Field("deadZone", &SteeringWheel::deadZone);
}

Vec2 SteeringWheel::CenterPoint() {
    RectTransform* rt = GetComponent<RectTransform>();
    return rt ? rt->ScreenCenter() : Vec2(transform()->position());
}

// Turning 50 degrees of a 200 degree maximum gives 0.25. A maximum of zero or less returns 0
// before the division.
float SteeringWheel::Value() const {
    if (maximumSteeringAngle <= 0.0f)
        return 0.0f;
    return math::Clamp(angle_ / maximumSteeringAngle, -1.0f, 1.0f);
}

void SteeringWheel::OnPointerDown(const PointerEventData& e) {
    if (held_)
        return;  // a second finger does not take the wheel over
    held_ = true;
    pointerId_ = e.pointerId;
    // With no reference angle yet, the Follow below only records where the finger is, so the wheel
    // does not jump towards it.
    lastValid_ = false;
    Follow(e.position);
}

// Only the holding finger lets go. The angle stays as it is, and OnUiUpdate unwinds it from there.
void SteeringWheel::OnPointerUp(const PointerEventData& e) {
    if (!held_ || e.pointerId != pointerId_)
        return;
    pointer_ = e.position;
    held_ = false;
    pointerId_ = -1;
}

void SteeringWheel::OnDrag(const PointerEventData& e) {
    if (held_ && e.pointerId == pointerId_)
        Follow(e.position);
}

// Turns the wheel by the change in the finger's direction from the centre since the last sample,
// not to that direction itself. From 100 to 90 degrees the difference is -10, so angle_ grows by
// 10.
void SteeringWheel::Follow(const Vec2& position) {
    pointer_ = position;
    Vec2 c = CenterPoint();
    Vec2 d = position - c;
    float radius = 0.0f;
    if (RectTransform* rt = GetComponent<RectTransform>()) {
        Vec2 size = rt->rect().size();
        Vec3 scale = transform()->lossyScale();
        // The shorter scaled half side: 300 x 200 at scale 0.5 gives 50, so a dead zone of 0.1
        // covers 5.
        radius = 0.5f * std::min(size.x * std::abs(scale.x), size.y * std::abs(scale.y));
    }
    if (glm::length(d) <= deadZone * radius || glm::length(d) == 0.0f) {
        // Dropping the reference makes the finger start afresh on leaving the dead zone, so
        // crossing the centre adds no half turn.
        lastValid_ = false;
        return;
    }
    float a = math::Atan2(d.y, d.x) * kRad2Deg;
    if (lastValid_) {
        // Counter-clockwise pointer motion turns left: the wheel's angle grows to the right.
        angle_ -= math::DeltaAngle(lastPointerAngle_, a);
        float m = std::max(maximumSteeringAngle, 0.0f);
        // Motion past the lock is discarded, so turning back takes effect at once.
        angle_ = math::Clamp(angle_, -m, m);
        Apply();
    }
    lastPointerAngle_ = a;
    lastValid_ = true;
}

void SteeringWheel::Apply() {
    Vec3 e = transform()->localEulerAngles();
    // Negated because a positive z rotation runs counter-clockwise while angle_ grows clockwise.
    transform()->SetLocalEulerAngles({e.x, e.y, -angle_});
    Input::SetAxis(horizontalAxis, Value());
}

void SteeringWheel::OnUiUpdate() {
    if (!held_ && angle_ != 0.0f) {
        // At 300 degrees per second a wheel at 200 is straight after about 0.67 seconds.
        angle_ = math::MoveTowards(angle_, 0.0f, wheelReleasedSpeed * Time::UnscaledDeltaTime());
    }
    // The maximum may have changed (the tuning menu): clamp and publish every frame.
    float m = std::max(maximumSteeringAngle, 0.0f);
    angle_ = math::Clamp(angle_, -m, m);
    Apply();
}

void SteeringWheel::OnDisable() {
    held_ = false;
    pointerId_ = -1;
    // A disabled wheel gets no OnUiUpdate, so the axis is zeroed here. angle_ is kept and unwinds
    // once updates resume.
    Input::SetAxis(horizontalAxis, 0.0f);
}

}  // namespace engine
