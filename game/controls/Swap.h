// Drag steering: the finger goes down anywhere and the steering value follows how far it has
// moved sideways from where it went down. The on-screen wheel image turns to match.
#pragma once

#include "engine/core/Engine.h"
#include "engine/fx/Animator.h"
#include "game/core/GameModule.h"

namespace Wrenfold::Brimstack::UI::Controllers {

class Swap : public engine::Behaviour {
    BRIM_TYPE(Swap)
  public:
    // Sensitivity used while none has been set (dragging 1/3 of the screen width gives full lock).
    float defaultSensitivity = 3.0f;
    engine::Ref<engine::Transform> steeringWheel;
    engine::Ref<engine::GameObject> tutorialObject;
    engine::Ref<engine::Animator> tutorialAnimator;

    // Screen position where the finger went down, and steering value per pixel of drag.
    engine::Vec2 mouseStartPosition{0.0f};
    float factor = 0.0f;

    // Shared by every instance of a runtime; below 0 means none has been set yet.
    static float Sensitivity() { return perRuntime().sensitivity; }
    static void SetSensitivity(float value) { perRuntime().sensitivity = value; }
    // The steering value, -1..1; it outlives the instances.
    static float Horizontal() { return perRuntime().horizontal; }
    // A finger is down.
    static bool IsHold() { return perRuntime().isHold; }

    void OnStart() override;
    void OnFrame() override;
    void OnAfterFrame() override;

    static void Describe(engine::Fields& f);

  private:
    engine::Routine HintRoutine();

    // Drag steering's per-runtime state (see game/core/GameModule.h).
    struct PerRuntime {
        float sensitivity = -1.0f;
        float horizontal = 0.0f;
        bool isHold = false;
    };
    static PerRuntime& perRuntime() { return Core::GameState<PerRuntime>(); }
};

// Turns a wheel image about the screen axis towards `target` degrees at 200 degrees per second,
// snapping when within 2 degrees or when the image is at or past `limit`. Shared with TapAndHold.
void TurnWheelLinear(engine::Transform& wheel, float target, float limit, float dt);

}  // namespace Wrenfold::Brimstack::UI::Controllers
