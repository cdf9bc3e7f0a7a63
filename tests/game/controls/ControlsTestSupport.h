// Shared set-up of the steering-control tests: a level scene with a LevelManager and the controls
// canvas from content, a fresh settings store, and the screen at the reference resolution.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "engine/input/Input.h"
#include "engine/services/Settings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"
#include "game/controls/Controller.h"
#include "game/controls/ControlsTypes.h"
#include "game/controls/JoyButton.h"
#include "game/controls/SteeringWheelHelper.h"
#include "game/controls/Swap.h"
#include "game/controls/TapAndHold.h"
#include "game/manager/LevelManager.h"
#include "tests/support/Modules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace controlstest {

using Wrenfold::Brimstack::Manager::LevelManager;
using namespace Wrenfold::Brimstack::UI::Controllers;
using Mode = Controller::ControllerType;

// One frame at 60 per second, so Frame(30) advances half a second.
constexpr double kDt = 1.0 / 60;

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Types are registered in SetUp, ahead of the template load and Instantiate in
        // BuildWithStore.
        engine::RegisterUiTypes();
        engine::RegisterFxTypes();
        engine::RegisterAudioTypes();
        RegisterControlsTypes();
        engine::TypeRegistry::Register<LevelManager>();
        engine::Resources::SetRoot(BRIM_CONTENT_DIR);
        // Has to come before Build, whose SetInt writes to the store installed here.
        engine::Settings::Install(nullptr);
        engine::Log::SetStderrLevel(engine::LogLevel::Error);
        brimtest::InstallModulesWithoutPhysics(rt);
        // Created here so that the scene already holds a level manager when a test builds the
        // canvas.
        level = rt.ActiveScene().CreateObject("LevelManager")->AddComponent<LevelManager>();
    }

    // Stores the mode and builds the controls canvas, as a level scene does at load.
    void Build(int storedMode) {
        // Written before the canvas is instantiated, so the stored mode is in place from the
        // controller's first moment.
        engine::Settings::SetInt("controllerType", storedMode);
        BuildWithStore();
    }
    // Builds the canvas on whatever the settings hold at the time. A failed ASSERT leaves only
    // this helper, not the calling test, so controller may still be null there.
    void BuildWithStore() {
        auto* tpl = engine::Resources::Load<engine::Template>("templates/controls/ControlsCanvas");
        ASSERT_NE(tpl, nullptr);
        canvas = engine::Instantiate(*tpl->root());
        controller = canvas->GetComponentInChildren<Controller>();
        ASSERT_NE(controller, nullptr);
    }
    void Frame(int n = 1) { rt.RunFrames(n, kDt); }
    void Play(const engine::InputScript& s) { engine::Input::Play(s); }

    // Asked from Controller on each call and not cached, so it follows a change of the active
    // control.
    engine::GameObject* Control() const { return Controller::ControllerGameObject(); }
    // The path is relative to the current control and must lead to an object with a RectTransform,
    // as neither lookup is checked.
    engine::Vec2 CenterOf(const char* path) const {
        engine::Transform* t = Control()->transform().Find(path);
        return t->gameObject()->GetComponent<engine::RectTransform>()->ScreenCenter();
    }
    LevelManager::State State() const { return level->currentState; }

    // Declared first, so it is destroyed after the plain pointers below, which own nothing.
    engine::Runtime rt;
    LevelManager* level = nullptr;
    engine::GameObject* canvas = nullptr;
    Controller* controller = nullptr;
};

}  // namespace controlstest
