// The pause panel opened from the HUD: the game frozen and all audio paused while it is open; the
// steering mode switch (hold buttons or drag), sound, the hyper camera, vibration and a restart.
// Closing applies the chosen steering mode and resumes the game.
#pragma once

#include "engine/ui/Graphic.h"
#include "game/core/GameModule.h"
#include "game/ui/Menu.h"

#include <string_view>

namespace Wrenfold::Brimstack::UI::Settings {

class Setting : public Menu {
    BRIM_TYPE(Setting)
  public:
    static constexpr std::string_view ControllerTypeKey = "controllerType";
    static constexpr int DefaultControllerIndex = 1;
    // Hyper camera chosen; kept for the life of the runtime, not stored.
    static bool& hyper() { return Core::GameState<PerRuntime>().hyper; }

    engine::Ref<engine::Image> steeringControllerIcon;
    engine::Ref<engine::Image> tapControllerIcon;
    engine::Ref<engine::Text> cameraToggleText;
    engine::Ref<engine::Text> soundToggleText;
    engine::Ref<engine::Text> vibrationToggleText;

    void ToggleControllerType();
    void UpdateControllerButton();
    void ToggleSound();
    void ToggleHyperCamera();
    void ToggleVibration();
    void ResetLevel();
    void DestroyMenu() override;
    void ChangeControllerType(int typeIndex);

    int currentControllerIndex() const { return currentControllerIndex_; }

    void OnStart() override;
    static void Describe(engine::Fields& f);

  private:
    struct PerRuntime {
        bool hyper = true;
    };
    static void UpdateCamera(bool state);

    int currentControllerIndex_ = DefaultControllerIndex;
    bool closed_ = false;
};

}  // namespace Wrenfold::Brimstack::UI::Settings
