// The stored tuning values: applied to the running level's camera, car, drive wheels, drift and
// steering controls, each key defaulting to the live value so that absent keys change nothing.
#include "engine/ui/SteeringWheel.h"
#include "game/ui/SettingMenu.h"
#include "tests/game/vehicle/LevelRig.h"

#include <cmath>
#include <limits>

namespace playertest {
namespace {

using engine::Settings;
using Wrenfold::Brimstack::UI::Settings::SettingMenu;

class TuningTest : public LevelTest {
  protected:
    // Read fills this by position, so the order of these members must match the order of its
    // initializer list.
    struct CarValues {
        float diffGearing, steerAngle, steerSpeed, driftIntensity, downforce, mass, defaultMax, max;
        float drift[4];
    };
    // Takes a copy of the live values, which are spread over the vehicle, the rigid body and the
    // player controller, so that it can be compared after a later update.
    CarValues Read() const {
        CarValues v{vehicle->diffGearing,
                    vehicle->SteerAngle(),
                    vehicle->SteerSpeed(),
                    vehicle->DriftIntensity(),
                    vehicle->Downforce(),
                    body->mass(),
                    player->DefaultMaxSpeed(),
                    player->MaxSpeed(),
                    {player->startDriftSpeed, player->maxDriftSpeed, player->increaseDriftSpeed,
                     player->maxDriftRotate}};
        return v;
    }
    static void ExpectSame(const CarValues& a, const CarValues& b) {
        EXPECT_FLOAT_EQ(a.diffGearing, b.diffGearing);
        EXPECT_FLOAT_EQ(a.steerAngle, b.steerAngle);
        EXPECT_FLOAT_EQ(a.steerSpeed, b.steerSpeed);
        EXPECT_FLOAT_EQ(a.driftIntensity, b.driftIntensity);
        EXPECT_FLOAT_EQ(a.downforce, b.downforce);
        EXPECT_FLOAT_EQ(a.mass, b.mass);
        EXPECT_FLOAT_EQ(a.defaultMax, b.defaultMax);
        EXPECT_FLOAT_EQ(a.max, b.max);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(a.drift[i], b.drift[i]);
    }
    // Looked up on each call, because the camera only exists once a level has been loaded.
    VehicleBehaviour::Utils::CameraFollow* Camera() const {
        return VehicleBehaviour::Utils::CameraFollow::Instance();
    }
};

TEST_F(TuningTest, NothingStoredChangesNothing) {
    Load();
    Frame();
    // The level start has applied the (absent) camera, car and wheel keys already.
    const CarValues before = Read();
    // A reference to the live wheel: the checks after the update read its new state through it,
    // while the copies below hold the old one.
    const engine::WheelCollider& w = *vehicle->DriveWheel().front();
    const float wheelMass = w.mass, distance = w.suspensionDistance, spring = w.suspensionSpring.spring;
    const engine::WheelFrictionCurve side = w.sidewaysFriction;
    const engine::Vec3 offset = Camera()->offset;
    // The drift values are not part of this group and need the second call.
    SettingMenu::UpdateGameVariable();
    SettingMenu::UpdateDriftVariable();
    ExpectSame(Read(), before);
    EXPECT_FLOAT_EQ(w.mass, wheelMass);
    EXPECT_FLOAT_EQ(w.suspensionDistance, distance);
    EXPECT_FLOAT_EQ(w.suspensionSpring.spring, spring);
    EXPECT_EQ(w.sidewaysFriction, side);
    EXPECT_EQ(Camera()->offset, offset);
}

TEST_F(TuningTest, StoredCarAndDriftValuesApplyAtLevelStart) {
    Settings::SetFloat("diffGearing", 6);
    Settings::SetFloat("steerAngle", 90);
    Settings::SetFloat("steerSpeed", 0.5f);
    Settings::SetFloat("driftIntensity", 1.5f);
    Settings::SetFloat("downForce", 2);
    Settings::SetFloat("carMass", 180);
    Settings::SetFloat("carMaxSpeed", 80);
    Settings::SetFloat("startDriftSpeed", 12);
    Settings::SetFloat("maxDriftSpeed", 150);
    Settings::SetFloat("increaseDriftSpeed", 25);
    Settings::SetFloat("maxDriftRotate", 50);
    Load();
    Frame();  // before the first frame the level manager applies the stored values
    EXPECT_FLOAT_EQ(vehicle->diffGearing, 6);
    EXPECT_FLOAT_EQ(vehicle->SteerAngle(), 90);
    EXPECT_FLOAT_EQ(vehicle->SteerSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(vehicle->DriftIntensity(), 1.5f);
    EXPECT_FLOAT_EQ(vehicle->Downforce(), 2);
    EXPECT_FLOAT_EQ(body->mass(), 180);
    EXPECT_FLOAT_EQ(player->DefaultMaxSpeed(), 80);
    EXPECT_FLOAT_EQ(player->MaxSpeed(), 80);
    // The drift values were loaded when the car initialised.
    EXPECT_FLOAT_EQ(player->startDriftSpeed, 12);
    EXPECT_FLOAT_EQ(player->maxDriftSpeed, 150);
    EXPECT_FLOAT_EQ(player->increaseDriftSpeed, 25);
    EXPECT_FLOAT_EQ(player->maxDriftRotate, 50);
}

TEST_F(TuningTest, StoredWheelValuesApplyToEveryDriveWheelOnly) {
    Load();
    // Make the front wheels steer-only, so the group is seen to touch drive wheels alone.
    std::vector<engine::Ref<engine::WheelCollider>> rear(vehicle->driveWheel.begin() + 2,
                                                         vehicle->driveWheel.end());
    // The live vehicle now drives only with the wheels from index 2 on, so its first steering
    // wheel is no longer in the group being updated.
    vehicle->driveWheel = rear;
    engine::WheelCollider& front = *vehicle->turnWheel.front();
    const float frontMass = front.mass;
    // Copies from before the update, used to check that the fields without a stored key survive
    // when the spring and the curve are written back.
    const engine::SuspensionSpring spring = rear.front()->suspensionSpring;
    const engine::WheelFrictionCurve side = rear.front()->sidewaysFriction;
    Settings::SetFloat("wheelMass", 9);
    Settings::SetFloat("suspensionDistance", 0.25f);
    Settings::SetFloat("suspensionSpring", 9000);
    Settings::SetFloat("sideExtremumSlip", 0.4f);
    // This value arrives in the curve's asymptoteValue, as checked below, while extremumValue
    // keeps its old number.
    Settings::SetFloat("sideExtremumValue", 0.6f);
    // Called directly, because the level start ran before these keys were stored.
    SettingMenu::UpdateCarWheelsVariable();
    for (const auto& w : rear) {
        EXPECT_FLOAT_EQ(w->mass, 9);
        EXPECT_FLOAT_EQ(w->suspensionDistance, 0.25f);
        EXPECT_FLOAT_EQ(w->suspensionSpring.spring, 9000);
        EXPECT_FLOAT_EQ(w->suspensionSpring.damper, spring.damper) << "damper kept";
        EXPECT_FLOAT_EQ(w->suspensionSpring.targetPosition, spring.targetPosition) << "target kept";
        EXPECT_FLOAT_EQ(w->sidewaysFriction.extremumSlip, 0.4f);
        EXPECT_FLOAT_EQ(w->sidewaysFriction.asymptoteValue, 0.6f);
        EXPECT_FLOAT_EQ(w->sidewaysFriction.extremumValue, side.extremumValue) << "rest of the curve kept";
        EXPECT_FLOAT_EQ(w->sidewaysFriction.asymptoteSlip, side.asymptoteSlip);
        EXPECT_FLOAT_EQ(w->sidewaysFriction.stiffness, side.stiffness);
    }
    EXPECT_FLOAT_EQ(front.mass, frontMass) << "a wheel that only steers is left alone";
}

TEST_F(TuningTest, StoredCameraOffsetsShapeTheDrivingPosition) {
    // Stored as a positive distance and negated when applied, so 5 becomes an offset of -5 on z.
    // The height keeps its sign.
    Settings::SetFloat("zoffset", 5);
    Settings::SetFloat("yoffset", 3);
    Load();
    Frame();
    StartPlaying();
    Seconds(8);  // the camera has eased into its driving position
    EXPECT_FLOAT_EQ(Camera()->offset.z, -5);
    EXPECT_FLOAT_EQ(Camera()->offset.y, 3);
    // Applying again with one key removed leaves that coordinate as it is.
    Settings::DeleteKey("yoffset");
    // A value that is neither the stored 3 nor the template's shows that an absent key falls back
    // to the live offset and not to some remembered number.
    Camera()->offset.y = 9;
    SettingMenu::UpdateCameraVariable();
    EXPECT_FLOAT_EQ(Camera()->offset.y, 9);
    EXPECT_FLOAT_EQ(Camera()->offset.z, -5);
}

// A stored value the menu's slider could not have written (outside its range, or not a finite number)
// is not applied: the car keeps its own value, and one warning names the key however often the
// values are applied.
TEST_F(TuningTest, AStoredValueOutsideItsSliderRangeIsReportedOnceAndIgnored) {
    Load();
    SettingMenu::UpdateGameVariable();  // with nothing stored (the speed limit becomes the default)
    const CarValues before = Read();
    const float wheelMass = vehicle->DriveWheel().front()->mass;
    const std::pair<const char*, float> bad[] = {
        {"carMass", std::numeric_limits<float>::quiet_NaN()},
        {"maxDriftRotate", std::numeric_limits<float>::infinity()},
        {"carMaxSpeed", -1},
        {"steerSpeed", 0},  // the range starts at 0.001
        {"diffGearing", 1e30f},
        {"wheelMass", -0.5f},
    };
    for (const auto& [key, value] : bad)
        Settings::SetFloat(key, value);
    engine::LogCapture log;
    for (int level = 0; level < 3; ++level) {
        SettingMenu::UpdateGameVariable();
        SettingMenu::UpdateDriftVariable();
    }
    ExpectSame(Read(), before);
    EXPECT_FLOAT_EQ(vehicle->DriveWheel().front()->mass, wheelMass);
    for (const auto& [key, value] : bad) {
        int warnings = 0;
        for (const auto& line : log.Lines())
            warnings += line.text.find(fmt::format("\"{}\"", key)) != std::string::npos;
        EXPECT_EQ(warnings, 1) << key;
        EXPECT_TRUE(Settings::HasKey(key)) << "nothing stored is lost";
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), static_cast<int>(std::size(bad)));

    // The ends of a range are values the slider can hold.
    Settings::SetFloat("carMaxSpeed", 128);
    Settings::SetFloat("carMass", 1);
    SettingMenu::UpdateCarVariable();
    EXPECT_FLOAT_EQ(player->DefaultMaxSpeed(), 128);
    EXPECT_FLOAT_EQ(body->mass(), 1);
}

TEST_F(TuningTest, ControllerGroupAppliesTheWheelValuesOnlyInWheelMode) {
    Load();
    auto* tpl = engine::Resources::Load<engine::Template>("templates/controls/ControlsCanvas");
    ASSERT_NE(tpl, nullptr);
    // The type is stored before the canvas is created, because the controller takes its mode from
    // this key at that moment: 1 is TapAndHold, 2 is Swap and 0 is SteeringWheel.
    engine::Settings::SetInt("controllerType", 1);
    engine::Instantiate(*tpl->root());
    Frame();
    ASSERT_EQ(Controller::SelectedControllerType(), Mode::TapAndHold);
    // Stored while another mode is active, so nothing takes effect until an update is called.
    Settings::SetFloat("swapSensitivity", 2);
    Settings::SetFloat("maxSteeringAngel", 300);
    Settings::SetFloat("steeringWheelReleasedSpeed", 900);

    // Mode 2: the drag sensitivity applies, the wheel values stay stored only.
    Settings::SetInt("controllerType", 2);
    // The same call switches to the stored mode and then applies the values that belong to it, so
    // the checks cover both.
    SettingMenu::UpdateControllerVariable();
    EXPECT_EQ(Controller::SelectedControllerType(), Mode::Swap);
    EXPECT_FLOAT_EQ(Wrenfold::Brimstack::UI::Controllers::Swap::Sensitivity(), 2);
    ASSERT_NE(Controller::ControllerGameObject(), nullptr);
    EXPECT_NE(Controller::ControllerGameObject()->GetComponent<Wrenfold::Brimstack::UI::Controllers::Swap>(),
              nullptr);

    // Mode 0: the live wheel gets the stored values.
    Settings::SetInt("controllerType", 0);
    SettingMenu::UpdateControllerVariable();
    EXPECT_EQ(Controller::SelectedControllerType(), Mode::SteeringWheel);
    // The control object is asked for again, because the previous mode had a different one. The
    // true argument also finds a wheel on an inactive child.
    auto* wheel = Controller::ControllerGameObject()->GetComponentInChildren<engine::SteeringWheel>(true);
    ASSERT_NE(wheel, nullptr);
    // The wheel values stored back in mode 1 arrive only now, which shows they were kept through
    // mode 2.
    EXPECT_FLOAT_EQ(wheel->maximumSteeringAngle, 300);
    EXPECT_FLOAT_EQ(wheel->wheelReleasedSpeed, 900);
}

}  // namespace
}  // namespace playertest
