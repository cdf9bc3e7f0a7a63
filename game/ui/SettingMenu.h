// The tuning screen's stored values and the static operations that apply them to the running level:
// camera offsets, car physics, drive wheels and drift (and the steering controls). The level manager
// applies the camera, car and wheel groups at every level start, the player car the drift group.
#pragma once

#include <string_view>

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::UI::Settings {

class SettingMenu {
  public:
    // Settings-store keys (floats, except the controller type).
    static constexpr std::string_view yOffsetKey = "yoffset";
    static constexpr std::string_view zOffsetKey = "zoffset";
    static constexpr std::string_view DiffGearingKey = "diffGearing";
    static constexpr std::string_view SteerAngleKey = "steerAngle";
    static constexpr std::string_view SteerSpeedKey = "steerSpeed";
    static constexpr std::string_view DriftIntensityKey = "driftIntensity";
    static constexpr std::string_view DownForceKey = "downForce";
    static constexpr std::string_view CarMassKey = "carMass";
    static constexpr std::string_view CarMaxSpeed = "carMaxSpeed";
    static constexpr std::string_view WheelMassKey = "wheelMass";
    static constexpr std::string_view SuspensionDistanceKey = "suspensionDistance";
    static constexpr std::string_view SuspensionSpringKey = "suspensionSpring";
    static constexpr std::string_view SideExtremumSlipKey = "sideExtremumSlip";
    static constexpr std::string_view SideSteerSpeedKey = "sideExtremumValue";
    static constexpr std::string_view ControllerTypeKey = "controllerType";
    static constexpr std::string_view MaxSteeringAngelKey = "maxSteeringAngel";
    static constexpr std::string_view SteeringWheelReleasedSpeedKeyKey = "steeringWheelReleasedSpeed";
    static constexpr std::string_view SwapSensitivity = "swapSensitivity";
    static constexpr std::string_view StartDriftSpeedKey = "startDriftSpeed";
    static constexpr std::string_view MaxDriftSpeedKey = "maxDriftSpeed";
    static constexpr std::string_view IncreaseDriftSpeedKey = "increaseDriftSpeed";
    static constexpr std::string_view MaxDriftRotateKey = "maxDriftRotate";

    // Camera, car and wheels, in that order (the level manager calls this before the first frame).
    static void UpdateGameVariable();
    // The chase camera's offset y and z ("zoffset" is stored positive, applied negated).
    static void UpdateCameraVariable();
    // The player car's wheel vehicle, rigid-body mass and speed limits.
    static void UpdateCarVariable();
    // Every drive wheel of the player car: mass, suspension and sideways grip.
    static void UpdateCarWheelsVariable();
    // The steering mode, the drag sensitivity and, in wheel mode, the live wheel's values.
    static void UpdateControllerVariable();
    // The level's player car's four drift values (the car calls this when it initialises).
    static void UpdateDriftVariable();
    static void UpdateDriftVariable(PlayerController& player);
};

}  // namespace Wrenfold::Brimstack::UI::Settings
