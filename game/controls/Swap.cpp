// Drag steering: per-frame steering value, the wheel image, and the drag hint.
#include "game/controls/Swap.h"

#include "engine/input/Input.h"

#include <cmath>

namespace Wrenfold::Brimstack::UI::Controllers {

void Swap::Describe(engine::Fields& f) {
    f.Field("defaultSensitivity", &Swap::defaultSensitivity)
        .Field("steeringWheel", &Swap::steeringWheel)
        .Field("tutorialObject", &Swap::tutorialObject)
        .Field("tutorialAnimator", &Swap::tutorialAnimator);
}

void Swap::OnStart() {
    // The default is used only while no sensitivity is set; it is then shared with later
    // instances.
    if (perRuntime().sensitivity < 0.0f)
        perRuntime().sensitivity = defaultSensitivity;
    // On a screen 900 pixels wide a sensitivity of 3 gives 1/300 per pixel, so a 300 pixel drag
    // reaches 1. OnFrame does not recompute this, so a sensitivity set later has no effect on this
    // instance's factor.
    factor = 1.0f / static_cast<float>(engine::Screen::width()) * perRuntime().sensitivity;
    StartRoutine(HintRoutine());
}

engine::Routine Swap::HintRoutine() {
    while (!perRuntime().isHold)
        co_await engine::Wait::NextFrame();
    if (engine::Animator* a = tutorialAnimator.get())
        a->SetEnabled(false);
    if (engine::GameObject* o = tutorialObject.get())
        o->SetActive(false);
    // While the steering value is 0, OnAfterFrame aims at 119, so from 120 the image snaps the
    // last degree.
    if (engine::Transform* w = steeringWheel.get())
        w->SetLocalEulerAngles({0.0f, 0.0f, 120.0f});
}

void Swap::OnFrame() {
    float target = 0.0f;
    if (engine::Input::GetMouseButtonDown(0)) {
        perRuntime().isHold = true;
        mouseStartPosition = engine::Input::mousePosition();
        target = 0.0f;
        // Down and up within one frame (a quick tap): the finger is no longer there.
        if (!engine::Input::GetMouseButton(0))
            perRuntime().isHold = false;
    } else if (engine::Input::GetMouseButton(0)) {
        target = engine::math::Clamp((engine::Input::mousePosition().x - mouseStartPosition.x) * factor,
                                     -1.0f, 1.0f);
    } else if (engine::Input::GetMouseButtonUp(0)) {
        perRuntime().isHold = false;
        target = 0.0f;
    }
    // Moves a share of the remaining way each frame, so steering eases in and also eases back to 0
    // after release. At a frame time of 0.02 the share is 0.18.
    perRuntime().horizontal =
        engine::math::Lerp(perRuntime().horizontal, target, engine::Time::DeltaTime() * 9.0f);
}

void TurnWheelLinear(engine::Transform& wheel, float target, float limit, float dt) {
    float current = wheel.localEulerAngles().z;
    if (std::abs(target - current) < 2.0f || current >= limit) {
        wheel.SetLocalEulerAngles({0.0f, 0.0f, target});
        return;
    }
    // At a frame time of 0.02 the step is 4 degrees, downwards when the target is below the
    // current angle.
    float step = 200.0f * dt * (target <= current ? -1.0f : 1.0f);
    // A step longer than the way left lands on the target instead of swinging past it.
    if (std::abs(step) >= std::abs(target - current)) {
        wheel.SetLocalEulerAngles({0.0f, 0.0f, target});
        return;
    }
    wheel.Rotate(engine::math::kForward, step);
}

void Swap::OnAfterFrame() {
    engine::Transform* wheel = steeringWheel.get();
    if (!wheel)
        return;
    // Maps full left (-1) to 238 degrees, centre to 119 and full right (1) to 0.
    TurnWheelLinear(*wheel, 119.0f - perRuntime().horizontal * 119.0f, 238.0f, engine::Time::DeltaTime());
}

}  // namespace Wrenfold::Brimstack::UI::Controllers
