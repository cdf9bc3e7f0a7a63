// The tuning screen: a slider row per stored tuning value (camera offsets, car physics, drive wheels,
// steering, drift), the steering-mode dropdown and a button per level; each group saved, applied or
// reset to the template objects' values. Its static operations apply the stored values to the running
// level: the level manager applies the camera, car and wheel groups at every level start, the player car
// the drift group. The game is frozen while the menu is open.
#pragma once

#include "engine/ui/Selectable.h"
#include "game/ui/Menu.h"
#include "game/ui/SliderSetting.h"

#include <string_view>
#include <vector>

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::UI::Settings {

class SettingMenu : public Menu {
    BRIM_TYPE(SettingMenu)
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

    // Template objects the Reset operations read.
    engine::Ref<engine::GameObject> cameraFollowPrefab;
    engine::Ref<engine::GameObject> wheelVehiclePrefab;
    engine::Ref<engine::GameObject> steeringWheelPrefab;
    engine::Ref<engine::GameObject> swapWheelPrefab;
    engine::Ref<engine::GameObject> playerControllerPrefab;
    // One row per key.
    engine::Ref<SliderSetting> yOffsetSlider, zOffsetSlider;
    engine::Ref<SliderSetting> diffGearing, steerAngle, steerSpeed, driftIntensity, downForce, carMass,
        carMaxSpeed;
    engine::Ref<SliderSetting> wheelMass, suspensionDistance, suspensionSpring, sideExtremumSlip,
        sideExtremumValue;
    engine::Ref<engine::Dropdown> controllerType;
    engine::Ref<SliderSetting> maxSteeringAngel, steeringWheelReleasedSpeed, swapSensitivity;
    engine::Ref<SliderSetting> startDriftSpeed, maxDriftSpeed, increaseDriftSpeed, maxDriftRotate;
    std::vector<engine::Ref<SliderSetting>> carSliderSettings;
    engine::Ref<engine::Transform> levelSelectorButtonGroup;

    // Per group: store the rows (nothing at all, with an error in the log, when a row holds no number),
    // put the template objects' values on the rows, and store then apply.
    void SaveCameraSetting();
    void ResetCameraSetting();
    void ApplyCameraSetting();
    void SaveCarSettings();
    void ResetCarSettings();
    void ApplyCarSettings();
    void SaveCarWheelsSettings();
    void ResetCarWheelsSettings();
    void ApplyCarWheelsSettings();
    void SaveControllerSettings();
    void ResetControllerSettings();
    void ApplyControllerSettings();
    void SaveDriftSettings();
    void ResetDriftSettings();
    void ApplyDriftSettings();
    // Every group, then close; close without storing; reload the level.
    void ApplySettings();
    void CancelSettings();
    void Reset();
    void DestroyMenu() override;

    void OnStart() override;
    static void Describe(engine::Fields& f);

  private:
    static void SaveRows(std::initializer_list<SliderSetting*> rows);
    void InitializeLevelButtons();
    void LoadLevel(int index);
};

}  // namespace Wrenfold::Brimstack::UI::Settings
