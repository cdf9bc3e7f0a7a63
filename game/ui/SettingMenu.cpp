// Applying the stored tuning values to the running level. Each value defaults to what the live
// object has now, so a key that was never stored changes nothing.
#include "game/ui/SettingMenu.h"

#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/services/Settings.h"
#include "engine/ui/SteeringWheel.h"
#include "game/camera/CameraFollow.h"
#include "game/controls/Controller.h"
#include "game/controls/Swap.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <cmath>

namespace Wrenfold::Brimstack::UI::Settings {

namespace {

// The stored float under key, or current when it is absent. A stored value that is not a finite
// number cannot be a tuning the menu wrote: it is reported and the current value kept.
float Stored(std::string_view key, float current) {
    float v = engine::Settings::GetFloat(key, current);
    if (!std::isfinite(v)) {
        engine::Log::Warningf("Stored tuning value \"{}\" is not a number; keeping {}", key, current);
        return current;
    }
    return v;
}

PlayerController* LevelPlayer() {
    Manager::LevelManager* lm = Manager::LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}

}  // namespace

void SettingMenu::UpdateGameVariable() {
    UpdateCameraVariable();
    UpdateCarVariable();
    UpdateCarWheelsVariable();
}

void SettingMenu::UpdateCameraVariable() {
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    if (!camera)
        return;
    camera->offset.y = Stored(yOffsetKey, camera->offset.y);
    camera->offset.z = -Stored(zOffsetKey, -camera->offset.z);
}

void SettingMenu::UpdateCarVariable() {
    PlayerController* player = LevelPlayer();
    if (!player)
        return;
    if (VehicleBehaviour::WheelVehicle* vehicle = player->WheelVehicle()) {
        vehicle->diffGearing = Stored(DiffGearingKey, vehicle->diffGearing);
        vehicle->SetSteerAngle(Stored(SteerAngleKey, vehicle->SteerAngle()));
        vehicle->SetSteerSpeed(Stored(SteerSpeedKey, vehicle->SteerSpeed()));
        vehicle->SetDriftIntensity(Stored(DriftIntensityKey, vehicle->DriftIntensity()));
        vehicle->SetDownforce(Stored(DownForceKey, vehicle->Downforce()));
    }
    engine::Rigidbody* body = player->CarBody();
    if (!body)
        body = player->GetComponent<engine::Rigidbody>();
    if (body)
        body->SetMass(Stored(CarMassKey, body->mass()));
    float maxSpeed = Stored(CarMaxSpeed, player->DefaultMaxSpeed());
    player->SetDefaultMaxSpeed(maxSpeed);
    player->SetMaxSpeed(maxSpeed);
}

void SettingMenu::UpdateCarWheelsVariable() {
    PlayerController* player = LevelPlayer();
    VehicleBehaviour::WheelVehicle* vehicle = player ? player->WheelVehicle() : nullptr;
    if (!vehicle)
        return;
    for (const auto& ref : vehicle->DriveWheel()) {
        engine::WheelCollider* wheel = ref.get();
        if (!wheel)
            continue;
        wheel->mass = Stored(WheelMassKey, wheel->mass);
        wheel->suspensionDistance = Stored(SuspensionDistanceKey, wheel->suspensionDistance);
        engine::SuspensionSpring spring = wheel->suspensionSpring;
        spring.spring = Stored(SuspensionSpringKey, spring.spring);
        wheel->suspensionSpring = spring;
        engine::WheelFrictionCurve side = wheel->sidewaysFriction;
        side.extremumSlip = Stored(SideExtremumSlipKey, side.extremumSlip);
        side.asymptoteValue = Stored(SideSteerSpeedKey, side.asymptoteValue);
        wheel->sidewaysFriction = side;
    }
}

void SettingMenu::UpdateControllerVariable() {
    using Controllers::Controller;
    using Controllers::Swap;
    Controller::UpdateControllerVariable();
    Swap::SetSensitivity(Stored(SwapSensitivity, Swap::Sensitivity()));
    Controller* controller = Controller::Instance();
    if (!controller)
        return;
    controller->Initialize();
    if (Controller::SelectedControllerType() != Controller::ControllerType::SteeringWheel)
        return;
    engine::GameObject* control = Controller::ControllerGameObject();
    engine::SteeringWheel* wheel =
        control ? control->GetComponentInChildren<engine::SteeringWheel>(true) : nullptr;
    if (!wheel)
        return;
    wheel->maximumSteeringAngle = Stored(MaxSteeringAngelKey, wheel->maximumSteeringAngle);
    wheel->wheelReleasedSpeed = Stored(SteeringWheelReleasedSpeedKeyKey, wheel->wheelReleasedSpeed);
}

void SettingMenu::UpdateDriftVariable() {
    if (PlayerController* player = LevelPlayer())
        UpdateDriftVariable(*player);
}

void SettingMenu::UpdateDriftVariable(PlayerController& player) {
    player.startDriftSpeed = Stored(StartDriftSpeedKey, player.startDriftSpeed);
    player.maxDriftSpeed = Stored(MaxDriftSpeedKey, player.maxDriftSpeed);
    player.increaseDriftSpeed = Stored(IncreaseDriftSpeedKey, player.increaseDriftSpeed);
    player.maxDriftRotate = Stored(MaxDriftRotateKey, player.maxDriftRotate);
}

}  // namespace Wrenfold::Brimstack::UI::Settings
