// Steering control type registration.
#include "game/controls/ControlsTypes.h"

#include "engine/ui/UiEvent.h"
#include "game/controls/Controller.h"
#include "game/controls/JoyButton.h"
#include "game/controls/SteeringWheelHelper.h"
#include "game/controls/Swap.h"
#include "game/controls/TapAndHold.h"

namespace Wrenfold::Brimstack::UI::Controllers {

void RegisterControlsTypes() {
    // Guards only the method names below. The type registrations above the check run again on
    // every call.
    static bool done = false;
    engine::TypeRegistry::Register<Controller>();
    engine::TypeRegistry::Register<Swap>();
    engine::TypeRegistry::Register<TapAndHold>();
    engine::TypeRegistry::Register<JoyButton>();
    engine::TypeRegistry::Register<SteeringWheelHelper>();
    if (done)
        return;
    done = true;
    // Content refers to these methods by the quoted string, so the C++ method can be renamed
    // freely, but changing the string breaks templates that use it.
    engine::UiMethods::Register<Controller>("Initialize", &Controller::Initialize);
    engine::UiMethods::Register<TapAndHold>("DisableTutorial", &TapAndHold::DisableTutorial);
    engine::UiMethods::Register<JoyButton>("ResetButton", &JoyButton::ResetButton);
}

}  // namespace Wrenfold::Brimstack::UI::Controllers
