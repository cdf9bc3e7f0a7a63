// The on-screen steering wheel: a finger put on it turns it about its centre, up to the maximum
// steering angle either way; let go, it turns back to straight at its released speed. Its value
// (-1 full left .. 1 full right) feeds a virtual input axis, "Horizontal" by default.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/PointerEvents.h"

#include <string>

namespace engine {

class SteeringWheel final : public Component,
                            public IPointerDownHandler,
                            public IPointerUpHandler,
                            public IDragHandler,
                            public IUiUpdate {
    BRIM_TYPE(SteeringWheel)
  public:
    // Degrees the wheel turns at full lock, each way.
    float maximumSteeringAngle = 200.0f;
    // Degrees per second (real time) it turns back when released.
    float wheelReleasedSpeed = 300.0f;
    std::string horizontalAxis = "Horizontal";
    // Fingers closer to the centre than this fraction of the wheel's radius do not turn it.
    float deadZone = 0.1f;

    bool IsHeld() const { return held_; }
    // The wheel's centre on the screen, in pixels.
    Vec2 CenterPoint();
    // Where the finger holding the wheel is (its last position when not held).
    Vec2 PointerPosition() const { return pointer_; }
    // Turned angle in degrees, positive to the right (clockwise on screen).
    float Angle() const { return angle_; }
    // -1..1.
    float Value() const;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnUiUpdate() override;
    void OnDisable() override;

    static void Describe(Fields& f);

  private:
    void Follow(const Vec2& position);
    void Apply();

    bool held_ = false;
    int pointerId_ = -1;
    Vec2 pointer_{0.0f};
    float angle_ = 0.0f;
    float lastPointerAngle_ = 0.0f;
    bool lastValid_ = false;
};

}  // namespace engine
