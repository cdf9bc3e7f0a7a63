/*
 * Makes the UI classes known by type and their operations known by name. RegisterMenuTypes is the
 * way in: it registers the component types, adds the level listener and, on its first call, has
 * RegisterMethods pair each operation's text name with a member function. A new menu needs its
 * type registered here, and a new button operation needs an entry in RegisterMethods.
 */
#include "game/ui/MenuTypes.h"

#include "engine/ui/UiEvent.h"
#include "game/manager/Initializer.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/LevelMenus.h"
#include "game/ui/LoseMenu.h"
#include "game/ui/MainMenu.h"
#include "game/ui/Setting.h"
#include "game/ui/SettingMenu.h"
#include "game/ui/SliderSetting.h"
#include "game/ui/TryCarMenu.h"
#include "game/ui/WinMenu.h"
#include "game/ui/WrongDirectionMenu.h"

namespace Wrenfold::Brimstack::UI {

namespace {
// The text name is separate from the C++ identifier. Renaming a method leaves the bindings in
// content intact as long as its string stays; changing the string cuts off the buttons that use
// it.
void RegisterMethods() {
    using engine::UiMethods;
    using Settings::Setting;
    using Settings::SettingMenu;
    UiMethods::Register<WinMenu>("ClaimCoins", &WinMenu::ClaimCoins);
    UiMethods::Register<WinMenu>("ShowAd", &WinMenu::ShowAd);
    UiMethods::Register<WinMenu>("EnableClaimButton", &WinMenu::EnableClaimButton);
    UiMethods::Register<WinMenu>("DecreaseAdFactor", &WinMenu::DecreaseAdFactor);
    UiMethods::Register<LoseMenu>("Retry", &LoseMenu::Retry);
    UiMethods::Register<LoseMenu>("SkipLevel", &LoseMenu::SkipLevel);
    UiMethods::Register<ChestMenu>("openChest", &ChestMenu::openChest);
    UiMethods::Register<ChestMenu>("ShowAd", &ChestMenu::ShowAd);
    UiMethods::Register<ChestMenu>("ClaimCoins", &ChestMenu::ClaimCoins);
    UiMethods::Register<TryCarMenu>("ShowAd", &TryCarMenu::ShowAd);
    UiMethods::Register<TryCarMenu>("SkipAd", &TryCarMenu::SkipAd);
    UiMethods::Register<MainMenu>("ShowSettings", &MainMenu::ShowSettings);
    UiMethods::Register<InGameMenu>("ShowSetting", &InGameMenu::ShowSetting);
    UiMethods::Register<InGameMenu>("ShowSettingsDebug", &InGameMenu::ShowSettingsDebug);
    // This stores and remembers the new mode but leaves the icons alone. A button that should also
    // refresh them has to call UpdateControllerButton after it.
    UiMethods::Register<Setting>("ToggleControllerType", &Setting::ToggleControllerType);
    UiMethods::Register<Setting>("UpdateControllerButton", &Setting::UpdateControllerButton);
    UiMethods::Register<Setting>("ToggleSound", &Setting::ToggleSound);
    UiMethods::Register<Setting>("ToggleHyperCamera", &Setting::ToggleHyperCamera);
    UiMethods::Register<Setting>("ToggleVibration", &Setting::ToggleVibration);
    UiMethods::Register<Setting>("ResetLevel", &Setting::ResetLevel);
    // Takes the mode as an int, so the binding has to supply the number.
    UiMethods::Register<Setting>("ChangeControllerType", &Setting::ChangeControllerType);
    // Registered once on the base class. DestroyMenu is virtual, so a call through this pointer
    // still reaches an override such as Setting's, which also resumes the game.
    UiMethods::Register<Menu>("DestroyMenu", &Menu::DestroyMenu);
    UiMethods::Register<SettingMenu>("ApplySettings", &SettingMenu::ApplySettings);
    UiMethods::Register<SettingMenu>("CancelSettings", &SettingMenu::CancelSettings);
    // Reloads the scene, unlike the other Reset entries of SettingMenu, which put template values
    // into the rows.
    UiMethods::Register<SettingMenu>("Reset", &SettingMenu::Reset);
    UiMethods::Register<SettingMenu>("ApplyCameraSetting", &SettingMenu::ApplyCameraSetting);
    UiMethods::Register<SettingMenu>("ResetCameraSetting", &SettingMenu::ResetCameraSetting);
    UiMethods::Register<SettingMenu>("ApplyCarSettings", &SettingMenu::ApplyCarSettings);
    UiMethods::Register<SettingMenu>("ResetCarSettings", &SettingMenu::ResetCarSettings);
    UiMethods::Register<SettingMenu>("ApplyCarWheelsSettings", &SettingMenu::ApplyCarWheelsSettings);
    UiMethods::Register<SettingMenu>("ResetCarWheelsSettings", &SettingMenu::ResetCarWheelsSettings);
    UiMethods::Register<SettingMenu>("ApplyControllerSettings", &SettingMenu::ApplyControllerSettings);
    UiMethods::Register<SettingMenu>("ResetControllerSettings", &SettingMenu::ResetControllerSettings);
    UiMethods::Register<SettingMenu>("ApplyDriftSettings", &SettingMenu::ApplyDriftSettings);
    UiMethods::Register<SettingMenu>("ResetDriftSettings", &SettingMenu::ResetDriftSettings);
    // The Save entries store a group's rows without changing the running game; the matching Apply
    // entries do both.
    UiMethods::Register<SettingMenu>("SaveCameraSetting", &SettingMenu::SaveCameraSetting);
    UiMethods::Register<SettingMenu>("SaveCarSettings", &SettingMenu::SaveCarSettings);
    UiMethods::Register<SettingMenu>("SaveCarWheelsSettings", &SettingMenu::SaveCarWheelsSettings);
    UiMethods::Register<SettingMenu>("SaveControllerSettings", &SettingMenu::SaveControllerSettings);
    UiMethods::Register<SettingMenu>("SaveDriftSettings", &SettingMenu::SaveDriftSettings);
}
}  // namespace

void RegisterMenuTypes() {
    engine::TypeRegistry::Register<WinMenu>();
    engine::TypeRegistry::Register<LoseMenu>();
    engine::TypeRegistry::Register<ChestMenu>();
    engine::TypeRegistry::Register<TryCarMenu>();
    engine::TypeRegistry::Register<MainMenu>();
    engine::TypeRegistry::Register<InGameMenu>();
    engine::TypeRegistry::Register<Settings::Setting>();
    engine::TypeRegistry::Register<Settings::SettingMenu>();
    engine::TypeRegistry::Register<Settings::SliderSetting>();
    engine::TypeRegistry::Register<WrongDirectionMenu>();
    engine::TypeRegistry::Register<Initializer>();
    // Placed above the early return, so this and the type registrations run on every call; only
    // the method names are held to a single pass.
    RegisterLevelMenus();
    // A function static, so it lasts for the whole process: a second runtime started in it does
    // not register the method names again.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterMethods();
}

}  // namespace Wrenfold::Brimstack::UI
