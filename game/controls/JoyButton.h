// A hold button for one-finger steering: it knows whether it was pressed and not yet released,
// and whether a finger is on it right now (a finger sliding off keeps the press but not the stay).
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace Wrenfold::Brimstack::UI::Controllers {

class JoyButton : public engine::Behaviour,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler,
                  public engine::IPointerEnterHandler,
                  public engine::IPointerExitHandler {
    BRIM_TYPE(JoyButton)
  public:
    engine::UiEvent<> onPointerDown;
    engine::UiEvent<> onPointerUp;

    bool IsPressed() const { return isPressed; }
    bool IsFingerStay() const { return isFingerStay; }
    // Clears both flags.
    void ResetButton();

    void OnPointerDown(const engine::PointerEventData& e) override;
    void OnPointerUp(const engine::PointerEventData& e) override;
    void OnPointerEnter(const engine::PointerEventData& e) override;
    void OnPointerExit(const engine::PointerEventData& e) override;
    void OnDisable() override;

    static void Describe(engine::Fields& f);

  private:
    bool isPressed = false;
    bool isFingerStay = false;
};

}  // namespace Wrenfold::Brimstack::UI::Controllers
