// Applying the stored tuning values to the running level. Each value defaults to what the live
// object has now, so a key that was never stored changes nothing.
#include "game/ui/SettingMenu.h"

#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/services/Settings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SteeringWheel.h"
#include "game/camera/CameraFollow.h"
#include "game/controls/Controller.h"
#include "game/controls/Swap.h"
#include "game/levels/LevelList.h"
#include "game/levels/LevelScenes.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace Wrenfold::Brimstack::UI::Settings {

namespace {

// The slider range of each stored tuning key. A stored value outside it (or not a finite number)
// cannot be one the menu wrote: it is reported once and the current value kept.
struct SliderRange {
    std::string_view key;
    float min, max;
};
// Stored and Init both read this table, so changing a range moves a row's slider ends and the
// accepted stored values together. If the 20 of yOffsetKey were cut to 15, a stored 18 would no
// longer be applied.
constexpr SliderRange SliderRanges[] = {
    {SettingMenu::yOffsetKey, 0, 20},           {SettingMenu::zOffsetKey, 0, 20},
    {SettingMenu::DiffGearingKey, 0, 16},       {SettingMenu::SteerAngleKey, 0, 100},
    {SettingMenu::SteerSpeedKey, 0.001f, 1},    {SettingMenu::DriftIntensityKey, 0, 3},
    {SettingMenu::DownForceKey, 0.5f, 10},      {SettingMenu::CarMassKey, 1, 20000},
    {SettingMenu::CarMaxSpeed, 1, 128},         {SettingMenu::WheelMassKey, 0, 10000},
    {SettingMenu::SuspensionDistanceKey, 0, 3}, {SettingMenu::SuspensionSpringKey, 0, 10000},
    {SettingMenu::SideExtremumSlipKey, 0, 32},  {SettingMenu::SideSteerSpeedKey, 0, 32},
    {SettingMenu::MaxSteeringAngelKey, 0, 360}, {SettingMenu::SteeringWheelReleasedSpeedKeyKey, 1, 2000},
    {SettingMenu::SwapSensitivity, 0.1f, 5},    {SettingMenu::StartDriftSpeedKey, 0, 200},
    {SettingMenu::MaxDriftSpeedKey, 0, 400},    {SettingMenu::IncreaseDriftSpeedKey, 0, 200},
    {SettingMenu::MaxDriftRotateKey, 0, 175},
};

// The first match wins. A key without an entry gets the whole finite float range, so its stored
// value is not limited. Both results have static lifetime, which lets callers hold the reference.
const SliderRange& RangeOf(std::string_view key) {
    for (const SliderRange& r : SliderRanges) {
        if (r.key == key)
            return r;
    }
    static constexpr SliderRange Any{"", -std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::max()};
    return Any;
}

// The stored float under key, or current when it is absent or outside the key's slider range.
float Stored(std::string_view key, float current) {
    const SliderRange& r = RangeOf(key);
    return engine::Settings::GetFloatInRange(key, current, r.min, r.max);
}

// Null when there is no level manager or it has no player, so each caller checks the result.
PlayerController* LevelPlayer() {
    Manager::LevelManager* lm = Manager::LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}

}  // namespace

// Covers camera, car and wheels. Drift values are applied when a car is initialized, and the
// controller values by UpdateControllerVariable.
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
    // The key holds the distance as a positive number to fit its range of 0 to 20, while offset.z
    // is negative. A live z of -8.084 is passed in as 8.084 and comes back unchanged if nothing is
    // stored; a stored 10 gives -10.
    camera->offset.z = -Stored(zOffsetKey, -camera->offset.z);
}

void SettingMenu::UpdateCarVariable() {
    PlayerController* player = LevelPlayer();
    if (!player)
        return;
    // Without a vehicle only this block is skipped; mass and top speed are still applied.
    if (VehicleBehaviour::WheelVehicle* vehicle = player->WheelVehicle()) {
        vehicle->diffGearing = Stored(DiffGearingKey, vehicle->diffGearing);
        vehicle->SetSteerAngle(Stored(SteerAngleKey, vehicle->SteerAngle()));
        vehicle->SetSteerSpeed(Stored(SteerSpeedKey, vehicle->SteerSpeed()));
        vehicle->SetDriftIntensity(Stored(DriftIntensityKey, vehicle->DriftIntensity()));
        vehicle->SetDownforce(Stored(DownForceKey, vehicle->Downforce()));
    }
    // If the player reports no car body, the Rigidbody on its own object is used instead.
    engine::Rigidbody* body = player->CarBody();
    if (!body)
        body = player->GetComponent<engine::Rigidbody>();
    if (body)
        body->SetMass(Stored(CarMassKey, body->mass()));
    // The fallback is the default top speed, not the current one, so a limit changed during play
    // does not become the new default. Both are then set to the same number.
    float maxSpeed = Stored(CarMaxSpeed, player->DefaultMaxSpeed());
    player->SetDefaultMaxSpeed(maxSpeed);
    player->SetMaxSpeed(maxSpeed);
}

void SettingMenu::UpdateCarWheelsVariable() {
    PlayerController* player = LevelPlayer();
    VehicleBehaviour::WheelVehicle* vehicle = player ? player->WheelVehicle() : nullptr;
    if (!vehicle)
        return;
    // The fallback is read from each wheel in turn, so with nothing stored the wheels may go on
    // differing; a stored value makes all drive wheels alike.
    for (const auto& ref : vehicle->DriveWheel()) {
        engine::WheelCollider* wheel = ref.get();
        if (!wheel)
            continue;
        wheel->mass = Stored(WheelMassKey, wheel->mass);
        wheel->suspensionDistance = Stored(SuspensionDistanceKey, wheel->suspensionDistance);
        // The spring is copied, changed in one member and written back, so its other members keep
        // the wheel's own values. The friction curve below is handled the same way.
        engine::SuspensionSpring spring = wheel->suspensionSpring;
        spring.spring = Stored(SuspensionSpringKey, spring.spring);
        wheel->suspensionSpring = spring;
        engine::WheelFrictionCurve side = wheel->sidewaysFriction;
        side.extremumSlip = Stored(SideExtremumSlipKey, side.extremumSlip);
        // Despite its name, this key holds the asymptote value of the sideways friction; the
        // sideExtremumValue row is set up with the same key.
        side.asymptoteValue = Stored(SideSteerSpeedKey, side.asymptoteValue);
        wheel->sidewaysFriction = side;
    }
}

void SettingMenu::UpdateControllerVariable() {
    using Controllers::Controller;
    using Controllers::Swap;
    Controller::UpdateControllerVariable();
    // Set ahead of the controller check, so the sensitivity is taken over even when no controller
    // is live.
    Swap::SetSensitivity(Stored(SwapSensitivity, Swap::Sensitivity()));
    Controller* controller = Controller::Instance();
    if (!controller)
        return;
    // Runs before the steering wheel is looked up, so the search below sees the controller object
    // as the new mode left it.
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

// For the menu, which has no car at hand. The overload below serves the car event, which brings
// its own car and needs no level manager.
void SettingMenu::UpdateDriftVariable() {
    if (PlayerController* player = LevelPlayer())
        UpdateDriftVariable(*player);
}

// Each fallback is the car's own value, so cars tuned differently stay different until a key is
// stored.
void SettingMenu::UpdateDriftVariable(PlayerController& player) {
    player.startDriftSpeed = Stored(StartDriftSpeedKey, player.startDriftSpeed);
    player.maxDriftSpeed = Stored(MaxDriftSpeedKey, player.maxDriftSpeed);
    player.increaseDriftSpeed = Stored(IncreaseDriftSpeedKey, player.increaseDriftSpeed);
    player.maxDriftRotate = Stored(MaxDriftRotateKey, player.maxDriftRotate);
}

// ---------------------------------------------------------------- the menu

namespace {

// The result belongs to the template, not to an object in the level. Callers only read default
// values from it; a write would carry over into later copies of the template.
template <class T>
T* InTemplate(const engine::Ref<engine::GameObject>& prefab) {
    // The component may sit on the template's root or on any object below it.
    engine::GameObject* root = prefab.get();
    return root ? root->GetComponentInChildren<T>(true) : nullptr;
}

// Gives SaveRows the plain pointer it takes; a row that is not set becomes null and is skipped
// there.
SliderSetting* Row(const engine::Ref<SliderSetting>& r) {
    return r.get();
}

// One wheel speaks for all in the menu: the rows show the values of the first drive wheel that is
// set, while applying them writes to every drive wheel.
engine::WheelCollider* FirstDriveWheel(const VehicleBehaviour::WheelVehicle* vehicle) {
    if (!vehicle)
        return nullptr;
    for (const auto& w : vehicle->DriveWheel()) {
        if (w)
            return w.get();
    }
    return nullptr;
}

// Full set-up of a row: its slider ends, the key it belongs to and its value. A row that is not
// set is passed over.
void Init(const engine::Ref<SliderSetting>& row, std::string_view key, float value) {
    const SliderRange& range = RangeOf(key);
    if (SliderSetting* r = row.get())
        r->Initialize(range.min, range.max, std::string(key), value);
}

// Changes the value only; the range and key stay as Init gave them.
void Show(const engine::Ref<SliderSetting>& row, float value) {
    if (SliderSetting* r = row.get())
        r->SetValue(value);
}

}  // namespace

// The five templates at the top are not instantiated by this menu; they are read for default
// values. The SliderSetting fields are the rows, and the last field is the parent of the level
// buttons.
void SettingMenu::Describe(engine::Fields& f) {
    f.Field("cameraFollowPrefab", &SettingMenu::cameraFollowPrefab)
        .Field("wheelVehiclePrefab", &SettingMenu::wheelVehiclePrefab)
        .Field("steeringWheelPrefab", &SettingMenu::steeringWheelPrefab)
        .Field("swapWheelPrefab", &SettingMenu::swapWheelPrefab)
        .Field("playerControllerPrefab", &SettingMenu::playerControllerPrefab)
        .Field("yOffsetSlider", &SettingMenu::yOffsetSlider)
        .Field("zOffsetSlider", &SettingMenu::zOffsetSlider)
        .Field("diffGearing", &SettingMenu::diffGearing)
        .Field("steerAngle", &SettingMenu::steerAngle)
        .Field("steerSpeed", &SettingMenu::steerSpeed)
        .Field("driftIntensity", &SettingMenu::driftIntensity)
        .Field("downForce", &SettingMenu::downForce)
        .Field("carMass", &SettingMenu::carMass)
        .Field("carMaxSpeed", &SettingMenu::carMaxSpeed)
        .Field("wheelMass", &SettingMenu::wheelMass)
        .Field("suspensionDistance", &SettingMenu::suspensionDistance)
        .Field("suspensionSpring", &SettingMenu::suspensionSpring)
        .Field("sideExtremumSlip", &SettingMenu::sideExtremumSlip)
        .Field("sideExtremumValue", &SettingMenu::sideExtremumValue)
        .Field("controllerType", &SettingMenu::controllerType)
        .Field("maxSteeringAngel", &SettingMenu::maxSteeringAngel)
        .Field("steeringWheelReleasedSpeed", &SettingMenu::steeringWheelReleasedSpeed)
        .Field("swapSensitivity", &SettingMenu::swapSensitivity)
        .Field("startDriftSpeed", &SettingMenu::startDriftSpeed)
        .Field("maxDriftSpeed", &SettingMenu::maxDriftSpeed)
        .Field("increaseDriftSpeed", &SettingMenu::increaseDriftSpeed)
        .Field("maxDriftRotate", &SettingMenu::maxDriftRotate)
        .Field("levelSelectorButtonGroup", &SettingMenu::levelSelectorButtonGroup);
}

void SettingMenu::OnStart() {
    using Controllers::Controller;
    // The camera rows are given fixed numbers, those of the hyper view in Setting::UpdateCamera,
    // not the live offset. The z value is positive here, as it is stored.
    Init(yOffsetSlider, yOffsetKey, 7.6f);
    Init(zOffsetSlider, zOffsetKey, 8.084f);

    // Any of the three may be null. The rows that depend on a missing one are not initialized
    // here, and the rest of the menu is still set up.
    PlayerController* player = LevelPlayer();
    VehicleBehaviour::WheelVehicle* vehicle = player ? player->WheelVehicle() : nullptr;
    engine::Rigidbody* body = player ? player->CarBody() : nullptr;
    // Emptied first so that the list holds exactly the seven car rows after this method, however
    // often it runs.
    carSliderSettings.clear();
    carSliderSettings.reserve(7);
    if (vehicle) {
        Init(diffGearing, DiffGearingKey, vehicle->diffGearing);
        Init(steerAngle, SteerAngleKey, vehicle->SteerAngle());
        Init(steerSpeed, SteerSpeedKey, vehicle->SteerSpeed());
        Init(driftIntensity, DriftIntensityKey, vehicle->DriftIntensity());
        Init(downForce, DownForceKey, vehicle->Downforce());
    }
    if (body)
        Init(carMass, CarMassKey, body->mass());
    if (player)
        Init(carMaxSpeed, CarMaxSpeed, player->DefaultMaxSpeed());
    // All seven refs go in, even those not set or not initialized above, so positions stay fixed:
    // 0 is diffGearing and 6 is carMaxSpeed.
    for (const auto* row :
         {&diffGearing, &steerAngle, &steerSpeed, &driftIntensity, &downForce, &carMass, &carMaxSpeed})
        carSliderSettings.push_back(*row);

    // Only shows the current mode; a notifying call would run the dropdown's change handlers as if
    // the player had picked it.
    if (engine::Dropdown* d = controllerType.get())
        d->SetValueWithoutNotify(static_cast<int>(Controller::SelectedControllerType()));
    // The steering wheel and swap rows take their values from templates because the live
    // controller may be of another type.
    if (auto* wheel = InTemplate<engine::SteeringWheel>(steeringWheelPrefab)) {
        Init(maxSteeringAngel, MaxSteeringAngelKey, wheel->maximumSteeringAngle);
        Init(steeringWheelReleasedSpeed, SteeringWheelReleasedSpeedKeyKey, wheel->wheelReleasedSpeed);
    } else {
        engine::Log::Warning("The tuning menu's steering wheel template has no SteeringWheel");
    }
    if (auto* swap = InTemplate<Controllers::Swap>(swapWheelPrefab))
        Init(swapSensitivity, SwapSensitivity, swap->defaultSensitivity);

    // A null vehicle gives a null wheel, so this one check covers both cases.
    if (engine::WheelCollider* wheel = FirstDriveWheel(vehicle)) {
        Init(wheelMass, WheelMassKey, wheel->mass);
        Init(suspensionDistance, SuspensionDistanceKey, wheel->suspensionDistance);
        Init(suspensionSpring, SuspensionSpringKey, wheel->suspensionSpring.spring);
        Init(sideExtremumSlip, SideExtremumSlipKey, wheel->sidewaysFriction.extremumSlip);
        Init(sideExtremumValue, SideSteerSpeedKey, wheel->sidewaysFriction.asymptoteValue);
    }
    if (player) {
        Init(startDriftSpeed, StartDriftSpeedKey, player->startDriftSpeed);
        Init(maxDriftSpeed, MaxDriftSpeedKey, player->maxDriftSpeed);
        Init(increaseDriftSpeed, IncreaseDriftSpeedKey, player->increaseDriftSpeed);
        Init(maxDriftRotate, MaxDriftRotateKey, player->maxDriftRotate);
    }
    InitializeLevelButtons();
}

// The group's first child is both the button of level 0 and the template for the others. An empty
// group gets no buttons at all.
void SettingMenu::InitializeLevelButtons() {
    engine::Transform* group = levelSelectorButtonGroup.get();
    if (!group || group->childCount() == 0)
        return;
    engine::GameObject* templateButton = group->GetChild(0)->gameObject();
    if (auto* b = templateButton->GetComponent<engine::Button>())
        b->onClick.AddListener(*this, [this] { LoadLevel(0); });
    // With a count of 1 or less the loop below makes no copies and only the template button
    // remains.
    int count = LevelSystem::LevelList::Instance()->LevelsCount();
    auto* firstRect = templateButton->GetComponent<engine::RectTransform>();
    engine::Vec2 templateRect = firstRect ? firstRect->anchoredPosition() : engine::Vec2(0.0f);
    for (int i = 1; i < count; ++i) {
        engine::GameObject* clone = engine::Instantiate(*templateButton, group);
        // The buttons fill rows of five below the template (the canvas model has no layout groups).
        if (auto* rect = clone->GetComponent<engine::RectTransform>()) {
            // The step is the button's size plus a tenth. For a button of 100 by 50 it is 110 by
            // 55, so i = 7 lands in column 2 of row 1, at 220 to the right and 55 below the
            // template. Index 0, the template, holds the first place of the first row.
            engine::Vec2 step = rect->sizeDelta * 1.1f;
            rect->SetAnchoredPosition(templateRect + engine::Vec2(step.x * static_cast<float>(i % 5),
                                                                  -step.y * static_cast<float>(i / 5)));
        }
        if (auto* b = clone->GetComponent<engine::Button>()) {
            // Whatever the copy took over from the template button goes first; otherwise a click
            // on it could also load level 0.
            b->onClick.RemoveAllListeners();
            b->onClick.calls.clear();
            b->onClick.AddListener(*this, [this, i] { LoadLevel(i); });
        }
        // Labels count from one, so the button for index 7 reads 8. The template keeps the label
        // it has in content.
        for (auto* text : clone->GetComponentsInChildren<engine::Text>(true))
            text->SetText(std::to_string(i + 1));
    }
}

void SettingMenu::LoadLevel(int index) {
    // The time scale is global and outlives the scene, so it is set back before the next level
    // loads.
    engine::Time::SetTimeScale(1);
    LevelSystem::LoadLevelScene(index);
}

// A group is stored whole or not at all: if the y row holds 5 and the z row holds no number, the 5
// is not stored either. Rows that are null do not block the others.
void SettingMenu::SaveRows(std::initializer_list<SliderSetting*> rows) {
    // Every row of the group must hold a number before anything is stored.
    for (SliderSetting* r : rows) {
        if (r && !r->GetValue())
            return;
    }
    for (SliderSetting* r : rows) {
        if (r)
            r->SaveValue();
    }
}

void SettingMenu::SaveCameraSetting() {
    SaveRows({Row(yOffsetSlider), Row(zOffsetSlider)});
}

void SettingMenu::SaveCarSettings() {
    SaveRows({Row(diffGearing), Row(steerAngle), Row(steerSpeed), Row(driftIntensity), Row(downForce),
              Row(carMass), Row(carMaxSpeed)});
}

void SettingMenu::SaveCarWheelsSettings() {
    SaveRows({Row(wheelMass), Row(suspensionDistance), Row(suspensionSpring), Row(sideExtremumSlip),
              Row(sideExtremumValue)});
}

void SettingMenu::SaveControllerSettings() {
    SaveRows({Row(maxSteeringAngel), Row(steeringWheelReleasedSpeed), Row(swapSensitivity)});
    // The mode comes from a dropdown, not a slider row, so it is stored separately, whether or not
    // the rows above were.
    if (engine::Dropdown* d = controllerType.get())
        engine::Settings::SetInt(ControllerTypeKey, d->value());
}

void SettingMenu::SaveDriftSettings() {
    SaveRows({Row(startDriftSpeed), Row(maxDriftSpeed), Row(increaseDriftSpeed), Row(maxDriftRotate)});
}

// Puts the template's values into the rows and leaves the running camera alone until the group is
// applied. The sign of z is turned, as in UpdateCameraVariable.
void SettingMenu::ResetCameraSetting() {
    if (auto* camera = InTemplate<VehicleBehaviour::Utils::CameraFollow>(cameraFollowPrefab)) {
        Show(yOffsetSlider, camera->offset.y);
        Show(zOffsetSlider, -camera->offset.z);
    }
}

void SettingMenu::ResetCarSettings() {
    if (auto* vehicle = InTemplate<VehicleBehaviour::WheelVehicle>(wheelVehiclePrefab)) {
        Show(diffGearing, vehicle->diffGearing);
        Show(steerAngle, vehicle->SteerAngle());
        Show(steerSpeed, vehicle->SteerSpeed());
        Show(driftIntensity, vehicle->DriftIntensity());
        Show(downForce, vehicle->Downforce());
        // Mass and top speed come from components on the same template object as the WheelVehicle;
        // a row whose component is missing keeps its value.
        if (auto* body = vehicle->GetComponent<engine::Rigidbody>())
            Show(carMass, body->mass());
        if (auto* player = vehicle->GetComponent<PlayerController>())
            Show(carMaxSpeed, player->DefaultMaxSpeed());
    }
}

void SettingMenu::ResetCarWheelsSettings() {
    // A missing template passes through FirstDriveWheel as null, so the rows then keep what they
    // show.
    if (engine::WheelCollider* wheel =
            FirstDriveWheel(InTemplate<VehicleBehaviour::WheelVehicle>(wheelVehiclePrefab))) {
        Show(wheelMass, wheel->mass);
        Show(suspensionDistance, wheel->suspensionDistance);
        Show(suspensionSpring, wheel->suspensionSpring.spring);
        Show(sideExtremumSlip, wheel->sidewaysFriction.extremumSlip);
        Show(sideExtremumValue, wheel->sidewaysFriction.asymptoteValue);
    }
}

void SettingMenu::ResetControllerSettings() {
    // Selects the first mode in the list without notifying; it takes effect only when the group is
    // saved or applied.
    if (engine::Dropdown* d = controllerType.get())
        d->SetValueWithoutNotify(0);
    if (auto* wheel = InTemplate<engine::SteeringWheel>(steeringWheelPrefab)) {
        Show(maxSteeringAngel, wheel->maximumSteeringAngle);
        Show(steeringWheelReleasedSpeed, wheel->wheelReleasedSpeed);
    }
    if (auto* swap = InTemplate<Controllers::Swap>(swapWheelPrefab))
        Show(swapSensitivity, swap->defaultSensitivity);
}

void SettingMenu::ResetDriftSettings() {
    // Drift defaults have a template of their own, while the top speed in ResetCarSettings is read
    // from the vehicle template.
    if (auto* player = InTemplate<PlayerController>(playerControllerPrefab)) {
        Show(startDriftSpeed, player->startDriftSpeed);
        Show(maxDriftSpeed, player->maxDriftSpeed);
        Show(increaseDriftSpeed, player->increaseDriftSpeed);
        Show(maxDriftRotate, player->maxDriftRotate);
    }
}

void SettingMenu::ApplyCameraSetting() {
    // Saving has to come first in each Apply method: the Update step reads the stored settings,
    // not the rows, and would otherwise apply the previous values. If a row holds no number,
    // nothing is saved and the older stored values are applied again.
    SaveCameraSetting();
    UpdateCameraVariable();
}

void SettingMenu::ApplyCarSettings() {
    SaveCarSettings();
    UpdateCarVariable();
}

void SettingMenu::ApplyCarWheelsSettings() {
    SaveCarWheelsSettings();
    UpdateCarWheelsVariable();
}

void SettingMenu::ApplyControllerSettings() {
    SaveControllerSettings();
    // Also initializes the live controller again, so a new mode takes effect at once.
    UpdateControllerVariable();
}

void SettingMenu::ApplyDriftSettings() {
    SaveDriftSettings();
    UpdateDriftVariable();
}

// The groups are saved one by one, so a row without a number holds back only its own group. The
// menu closes in any case.
void SettingMenu::ApplySettings() {
    ApplyCameraSetting();
    ApplyCarSettings();
    ApplyControllerSettings();
    ApplyCarWheelsSettings();
    ApplyDriftSettings();
    DestroyMenu();
}

// Drops what is only in the rows; groups already saved or applied with their own buttons stay
// stored.
void SettingMenu::CancelSettings() {
    DestroyMenu();
}

void SettingMenu::Reset() {
    // The scene is loaded without going through DestroyMenu, so the time scale is set back here.
    // Stored tuning values are kept.
    engine::Time::SetTimeScale(1);
    engine::Scene& scene = engine::SceneManager::GetActiveScene();
    if (scene.buildIndex() >= 0)
        engine::SceneManager::LoadScene(scene.buildIndex());
    else
        engine::SceneManager::LoadScene(scene.name());
}

// ApplySettings and CancelSettings both end here, so the clock runs at normal speed again
// whichever way the menu is closed.
void SettingMenu::DestroyMenu() {
    engine::Time::SetTimeScale(1);
    Menu::DestroyMenu();
}

}  // namespace Wrenfold::Brimstack::UI::Settings
