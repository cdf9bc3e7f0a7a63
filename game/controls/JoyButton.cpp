// Hold button flags and notifications.
#include "game/controls/JoyButton.h"

namespace Wrenfold::Brimstack::UI::Controllers {

void JoyButton::Describe(engine::Fields& f) {
    f.Field("onPointerDown", &JoyButton::onPointerDown).Field("onPointerUp", &JoyButton::onPointerUp);
}

void JoyButton::ResetButton() {
    isPressed = false;
    isFingerStay = false;
}

void JoyButton::OnPointerDown(const engine::PointerEventData&) {
    isPressed = true;
    isFingerStay = true;
    // Invoked after both flags are set, so a listener that queries the button already sees it
    // pressed.
    onPointerDown.Invoke();
}

void JoyButton::OnPointerUp(const engine::PointerEventData&) {
    isPressed = false;
    isFingerStay = false;
    onPointerUp.Invoke();
}

void JoyButton::OnPointerEnter(const engine::PointerEventData&) {
    // A finger sliding in from elsewhere sets the stay without a press, so IsFingerStay can be
    // true while IsPressed is false.
    isFingerStay = true;
}

void JoyButton::OnPointerExit(const engine::PointerEventData&) {
    isFingerStay = false;
}

void JoyButton::OnDisable() {
    // Keeps a press from outliving the disabled button; onPointerUp is not invoked.
    ResetButton();
}

}  // namespace Wrenfold::Brimstack::UI::Controllers
