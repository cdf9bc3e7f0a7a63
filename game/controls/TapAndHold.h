// Two-button steering: holding the left button steers full left, the right one full right, and
// the wheel image turns smoothly (or, while the hint shows and IsLinear is on, at a steady rate).
#pragma once

#include "engine/core/Engine.h"
#include "engine/fx/Animator.h"
#include "game/controls/JoyButton.h"
#include "game/core/GameModule.h"

namespace Wrenfold::Brimstack::UI::Controllers {

class TapAndHold : public engine::Behaviour {
    BRIM_TYPE(TapAndHold)
  public:
    // The wheel image's rotation when centred; full left is twice this, full right 0.
    static constexpr float MaxAngle = 120.0f;

    engine::Ref<JoyButton> moveLeftButton;
    engine::Ref<JoyButton> moveRightButton;
    engine::Ref<engine::Transform> steeringWheel;
    float steeringWheelSpeed = 2.3f;
    bool IsLinear = false;
    engine::Ref<engine::GameObject> tutorialObject;
    engine::Ref<engine::Animator> tutorialAnimator;
    bool isTutorialDisable = false;

    // The steering value, -1, 0 or 1; it outlives the instances.
    static float Horizontal() { return perRuntime().horizontal; }

    // Removes the hold hint and centres the wheel image.
    void DisableTutorial();

    void OnAfterFrame() override;

    static void Describe(engine::Fields& f);

  private:
    // Per-runtime state (see game/core/GameModule.h).
    struct PerRuntime {
        float horizontal = 0.0f;
    };
    static PerRuntime& perRuntime() { return Core::GameState<PerRuntime>(); }
};

}  // namespace Wrenfold::Brimstack::UI::Controllers
