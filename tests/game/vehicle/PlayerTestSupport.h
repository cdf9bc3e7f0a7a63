// Shared set-up of the player-car tests: type registration, a fresh settings store and input, access
// to the car's private state, and two rigs: a bare car without physics for the per-frame rules, and
// a level on a flat road with real physics, the level manager and the chase camera.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/Fx.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/services/Settings.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/CameraTypes.h"
#include "game/controls/Controller.h"
#include "game/controls/ControlsTypes.h"
#include "game/controls/Swap.h"
#include "game/controls/TapAndHold.h"
#include "game/environment/EnvironmentTypes.h"
#include "game/levels/LevelList.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/ObjectTypes.h"
#include "game/shop/CarList.h"
#include "game/sound/SoundTypes.h"
#include "game/ui/LevelMenus.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/PlayerTypes.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/VehicleTypes.h"
#include "game/vehicle/WheelVehicle.h"
#include "tests/support/Modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Wrenfold::Brimstack {

// Reads and writes the car's private state for the tests.
struct PlayerControllerProbe {
    using P = PlayerController;
    // Accessors that return a reference let a test set the field as well as read it; those that
    // return a value are for reading only.
    static float& driftSpeed(P& p) { return p.driftSpeed; }
    static bool isDrifting(const P& p) { return p.isDrifting; }
    static bool driftEnable(const P& p) { return p.driftEnable; }
    static float driftEnableTimer(const P& p) { return p.driftEnableTimer; }
    static bool& changeEmitters(P& p) { return p.changeEmitters; }
    static bool isHoldLeft(const P& p) { return p.isHoldLeft; }
    static bool isHoldRight(const P& p) { return p.isHoldRight; }
    static float& increaseComboFactor(P& p) { return p.increaseComboFactor; }
    static float& currentWheelSensitivity(P& p) { return p.currentWheelSensitivity; }
    static bool isOnGround(const P& p) { return p.isOnGround; }
    static float startThrottle(const P& p) { return p.startThrottle; }
    static bool isFirstTime(const P& p) { return p.isFirstTime; }
    static float respawnTimeCounter(const P& p) { return p.respawnTimeCounter; }
    static float& fuelConsumption(P& p) { return p.fuelConsumption; }
    static float& startFuel(P& p) { return p.startFuel; }
    static float& wheelSensitivityReduction(P& p) { return p.wheelSensitivityReduction; }
    static float& wheelSensitivityReductionTime(P& p) { return p.wheelSensitivityReductionTime; }
    // The pointers from these accessors are borrowed from the car's references and must not be
    // deleted.
    static engine::Transform* body(const P& p) { return p.bodyTransform.get(); }
    static engine::Transform* bottom(const P& p) { return p.bottom.get(); }
    static engine::ParticleSystem* fire(const P& p) { return p.fire.get(); }
    static engine::GameObject* landParticleEffect(const P& p) { return p.landParticleEffect.get(); }
    // Gives the live list and not a copy, so a test that keeps the reference sees later changes
    // and must not use it after the car is gone.
    static const std::vector<engine::Ref<VehicleBehaviour::Trails::TrailEmitter>>& trailEmitters(const P& p) {
        return p.trailEmitters;
    }
    static bool isBoosting(const P& p) { return p.isBoosting; }
    static float boostTimer(const P& p) { return p.boostTimer; }
    // Wires up a car that is built by hand instead of from the template. All three references are
    // overwritten on every call, so a null argument replaces what was set before.
    static void SetRefs(P& p, VehicleBehaviour::WheelVehicle* vehicle, engine::Transform* body,
                        engine::ParticleSystem* fire) {
        p.wheelVehicle = vehicle;
        p.bodyTransform = body;
        p.fire = fire;
    }
};

}  // namespace Wrenfold::Brimstack

namespace playertest {

using Wrenfold::Brimstack::PlayerController;
using Probe = Wrenfold::Brimstack::PlayerControllerProbe;
using VehicleBehaviour::WheelVehicle;
using Wrenfold::Brimstack::Manager::LevelManager;
using Wrenfold::Brimstack::UI::Controllers::Controller;
using State = LevelManager::State;
using Mode = Controller::ControllerType;

// The default step for Frame and Seconds below, so that a test only names a step when it needs a
// different frame rate.
constexpr double kDt = 1.0 / 60;

inline void RegisterAll() {
    engine::RegisterPhysicsTypes();
    engine::RegisterFxTypes();
    engine::RegisterUiTypes();
    engine::RegisterAudioTypes();
    VehicleBehaviour::RegisterVehicleTypes();
    Wrenfold::Brimstack::RegisterPlayerTypes();
    Wrenfold::Brimstack::UI::Controllers::RegisterControlsTypes();
    RegisterCameraTypes();
    RegisterCarSoundTypes();
    Wrenfold::Utilities::Sound::RegisterSoundTypes();
    engine::TypeRegistry::Register<LevelManager>();
    engine::TypeRegistry::Register<Wrenfold::Brimstack::LevelSystem::LevelList>();
    engine::TypeRegistry::Register<Wrenfold::Brimstack::Shop::CarList>();
    engine::TypeRegistry::Register<Wrenfold::Brimstack::Manager::CheckPoint>();
    // The car template carries mud spray; the level reads the exhaust table.
    Wrenfold::Brimstack::Objects::RegisterObjectTypes();
    Wrenfold::Brimstack::Environment::RegisterEnvironmentTypes();
    // The UI's side of a level: it applies the stored tuning values when the level and the car are ready.
    Wrenfold::Brimstack::UI::RegisterLevelMenus();
}

// Steering as the wheel mode reads it: the virtual axis, no control needed.
inline void Steer(float h) {
    // Sets the axis directly, so a test can hold any steering value without creating a control or
    // simulating touches.
    engine::Input::SetAxis("Horizontal", h);
}

class PlayerTestBase : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAll();
        engine::Resources::SetRoot(BRIM_CONTENT_DIR);
        engine::Settings::Install(nullptr);
        brimtest::InstallModulesWithoutPhysics(rt);
        engine::Input::Reset();
        Controller::SetSelectedControllerType(Mode::SteeringWheel);
        engine::Log::SetStderrLevel(engine::LogLevel::Error);
    }
    void TearDown() override { engine::Input::Reset(); }

    void Frame(int n = 1, double dt = kDt) { rt.RunFrames(n, dt); }
    void Seconds(double s, double dt = kDt) { rt.RunSeconds(s, dt); }

    // The test framework builds a new fixture for each test, so every test gets its own runtime
    // and no objects carry over.
    engine::Runtime rt;
};

}  // namespace playertest
