/*
 * Drives the pause panel. OnStart freezes time and audio, then brings the texts, icons and camera
 * in line with the current choices. Sound, camera and vibration change at once when toggled, while
 * a new steering mode is stored at once but handed to the controller only in DestroyMenu.
 * ResetLevel and DestroyMenu share closed_, so a restart does not also run the closing steps.
 */
#include "game/ui/Setting.h"

#include "engine/core/Fields.h"

#include "engine/audio/AudioListener.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/camera/CameraFollow.h"
#include "game/controls/Controller.h"
#include "game/ui/Texts.h"

namespace Wrenfold::Brimstack::UI::Settings {

using namespace engine;
using Controllers::Controller;

namespace {
const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}
}  // namespace

void Setting::Describe(Fields& f) {
    f.Field("steeringControllerIcon", &Setting::steeringControllerIcon)
        .Field("tapControllerIcon", &Setting::tapControllerIcon)
        .Field("cameraToggleText", &Setting::cameraToggleText)
        .Field("soundToggleText", &Setting::soundToggleText)
        .Field("vibrationToggleText", &Setting::vibrationToggleText);
}

void Setting::OnStart() {
    AudioListener::SetPause(true);
    Time::SetTimeScale(0);
    currentControllerIndex_ = engine::Settings::GetInt(ControllerTypeKey, DefaultControllerIndex);
    UpdateControllerButton();
    SetText(vibrationToggleText, OnOff(Services::Haptics().IsEnabled()));
    SetText(soundToggleText, OnOff(AudioListener::volume() != 0));
    // A height other than the near view's 2.5 counts as the hyper camera, even a tuned one such as
    // 5, which UpdateCamera below then replaces with 7.6. At exactly 2.5 the remembered choice
    // stands.
    if (auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance(); camera && camera->offset.y != 2.5f)
        hyper() = true;
    SetText(cameraToggleText, OnOff(hyper()));
    UpdateCamera(hyper());
}

void Setting::UpdateCamera(bool state) {
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    if (!camera)
        return;
    // A tween still running would write over the offset set below.
    camera->KillOffsetTweener();
    camera->offset.y = state ? 7.6f : 2.5f;
    camera->offset.z = state ? -8.084f : -4.0f;
}

// Handles 1 and 2 only; with another index, such as 0, both icons stay as they are.
void Setting::UpdateControllerButton() {
    if (currentControllerIndex_ == 2) {
        if (Image* i = steeringControllerIcon.get())
            i->SetEnabled(false);
        if (Image* i = tapControllerIcon.get())
            i->SetEnabled(true);
    } else if (currentControllerIndex_ == 1) {
        if (Image* i = steeringControllerIcon.get())
            i->SetEnabled(true);
        if (Image* i = tapControllerIcon.get())
            i->SetEnabled(false);
    }
}

void Setting::ChangeControllerType(int typeIndex) {
    engine::Settings::SetInt(ControllerTypeKey, typeIndex);
    currentControllerIndex_ = typeIndex;
}

void Setting::ToggleControllerType() {
    // An index of 0 goes to 2, and from there the mode alternates between 1 and 2.
    ChangeControllerType(currentControllerIndex_ < 2 ? 2 : 1);
}

void Setting::ToggleSound() {
    // Muted means volume 0, so a volume of 0.3 goes to 0 and comes back as 1.
    bool on = AudioListener::volume() == 0;
    AudioListener::SetVolume(on ? 1.0f : 0.0f);
    SetText(soundToggleText, OnOff(on));
}

void Setting::ToggleHyperCamera() {
    UpdateCamera(!hyper());
    SetText(cameraToggleText, OnOff(!hyper()));
    // Flipped last, because both lines above work out the new state as !hyper().
    hyper() = !hyper();
}

void Setting::ToggleVibration() {
    Haptics& haptics = Services::Haptics();
    haptics.SetEnabled(!haptics.IsEnabled());
    SetText(vibrationToggleText, OnOff(haptics.IsEnabled()));
}

void Setting::ResetLevel() {
    // From here on DestroyMenu returns early, so audio and time have to be set going again in this
    // method.
    closed_ = true;
    AudioListener::SetPause(false);
    Time::SetTimeScale(1);
    Scene& scene = SceneManager::GetActiveScene();
    if (scene.buildIndex() >= 0)
        SceneManager::LoadScene(scene.buildIndex());
    else
        SceneManager::LoadScene(scene.name());
}

void Setting::DestroyMenu() {
    if (closed_)
        return;
    closed_ = true;
    // The shared choice is refreshed before the live controller is set up again, the same order as
    // in SettingMenu::UpdateControllerVariable.
    Controller::UpdateControllerVariable();
    if (Controller* controller = Controller::Instance())
        controller->Initialize();
    Time::SetTimeScale(1);
    AudioListener::SetPause(false);
    Menu::DestroyMenu();
}

}  // namespace Wrenfold::Brimstack::UI::Settings
