// The steering controller: the one on-screen object that builds the control of the chosen mode,
// hands the car its steering value (-1..1) and whether a finger is held, and starts the level at
// the player's first touch.
#pragma once

#include "engine/core/Engine.h"
#include "game/controls/Swap.h"
#include "game/controls/TapAndHold.h"
#include "game/core/GameModule.h"

#include <array>
#include <string_view>

namespace Wrenfold::Brimstack::UI::Controllers {

class Controller : public engine::Behaviour {
    BRIM_TYPE(Controller)
  public:
    enum class ControllerType : int { SteeringWheel = 0, TapAndHold = 1, Swap = 2 };

    static constexpr std::string_view ControllerTypeKey = "controllerType";

    static Controller* Instance() { return perRuntime().instance.get(); }
    // The control created for the selected mode (null when none).
    static engine::GameObject* ControllerGameObject() { return perRuntime().controllerGameObject.get(); }
    static ControllerType SelectedControllerType() { return perRuntime().selectedControllerType; }
    static void SetSelectedControllerType(ControllerType type) { perRuntime().selectedControllerType = type; }

    // The steering value of the selected mode; 0 for an unknown mode.
    static float GetHorizontal();
    // True only in the drag mode while a finger is down.
    static bool IsHold();
    // Reads the stored mode: 2 drag, 1 two buttons, anything else the wheel (absent: 1).
    static void UpdateControllerVariable();

    // Replaces the control by one of the selected mode (without its hint once the level runs).
    void Initialize();

    bool isPlayerBeginControl = false;
    engine::Ref<engine::GameObject> steeringWheelPrefab;
    engine::Ref<TapAndHold> tapAndHoldPrefab;
    engine::Ref<Swap> swapPrefab;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    // True while a menu owns the screen: the result menus once the level is won or lost (from the
    // final ramp on, when there is nothing left to steer) and the paused settings panel.
    static bool MenuIsUp();
    void OnDestroy() override;

    static void Describe(engine::Fields& f);

  private:
    engine::Routine CheckPlayerBeginControl();
    // Removes the first-touch hint of a wheel control: its animator and children 2 and 3.
    static void RemoveWheelHint(engine::GameObject* control);

    // The controller's per-runtime state (see game/core/GameModule.h).
    struct PerRuntime {
        engine::Ref<Controller> instance;
        engine::Ref<engine::GameObject> controllerGameObject;
        ControllerType selectedControllerType = ControllerType::TapAndHold;
    };
    static PerRuntime& perRuntime() { return Core::GameState<PerRuntime>(); }
    // The controls' canvas, hidden while a menu is up.
    engine::Ref<engine::Component> canvas_;
};

}  // namespace Wrenfold::Brimstack::UI::Controllers

namespace engine {
template <>
struct EnumNames<Wrenfold::Brimstack::UI::Controllers::Controller::ControllerType> {
    static constexpr std::array<std::string_view, 3> names{"SteeringWheel", "TapAndHold", "Swap"};
};
}  // namespace engine
