// Two-button steering value and wheel image.
#include "game/controls/TapAndHold.h"

#include "game/controls/Swap.h"

namespace Wrenfold::Brimstack::UI::Controllers {

void TapAndHold::Describe(engine::Fields& f) {
    f.Field("moveLeftButton", &TapAndHold::moveLeftButton)
        .Field("moveRightButton", &TapAndHold::moveRightButton)
        .Field("steeringWheel", &TapAndHold::steeringWheel)
        .Field("steeringWheelSpeed", &TapAndHold::steeringWheelSpeed)
        .Field("IsLinear", &TapAndHold::IsLinear)
        .Field("tutorialObject", &TapAndHold::tutorialObject)
        .Field("tutorialAnimator", &TapAndHold::tutorialAnimator);
}

void TapAndHold::DisableTutorial() {
    if (engine::Animator* a = tutorialAnimator.get())
        a->SetEnabled(false);
    if (engine::GameObject* o = tutorialObject.get())
        o->SetActive(false);
    if (engine::Transform* w = steeringWheel.get())
        w->SetLocalEulerAngles({0.0f, 0.0f, MaxAngle});
    // From here on OnAfterFrame uses the eased turn even if IsLinear is on.
    isTutorialDisable = true;
}

void TapAndHold::OnAfterFrame() {
    JoyButton* left = moveLeftButton.get();
    JoyButton* right = moveRightButton.get();
    // Goes by the finger being on the button now, so sliding off ends the steering. Left is tested
    // first and wins when both are held; a button that is not set counts as not held.
    if (left && left->IsFingerStay()) {
        perRuntime().horizontal = -1.0f;
    } else if (right && right->IsFingerStay()) {
        perRuntime().horizontal = 1.0f;
    } else {
        perRuntime().horizontal = 0.0f;
    }
    engine::Transform* wheel = steeringWheel.get();
    if (!wheel)
        return;
    // Left gives 240 degrees, no button 120 and right 0.
    float a = MaxAngle - perRuntime().horizontal * MaxAngle;
    float dt = engine::Time::DeltaTime();
    if (!IsLinear || isTutorialDisable) {
        engine::Vec3 current = wheel->localEulerAngles();
        engine::Vec3 target(0.0f, 0.0f, a);
        // Covers a share of the remaining angle each frame: at speed 2.3 and a frame time of 0.02
        // the share is 0.046, so a turn from 120 to 240 starts with 5.52 degrees. The clamp keeps
        // a long frame from overshooting the target.
        float t = engine::math::Clamp01(steeringWheelSpeed * dt);
        wheel->SetLocalEulerAngles(current + (target - current) * t);
    } else {
        TurnWheelLinear(*wheel, a, 2.0f * MaxAngle, dt);
    }
}

}  // namespace Wrenfold::Brimstack::UI::Controllers
