// The chase camera: its start pose and start move, following the car (how far, where and where it
// looks, frame by frame), the orbit, the finale modes, the boost effect switches and the offset tween's
// control.
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/CameraTypes.h"
#include "tests/support/Modules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace engine;
using VehicleBehaviour::Utils::CameraFollow;

namespace VehicleBehaviour::Utils {
// Drives the chase camera frame by frame against a car that the tests move by hand, and compares
// its pose with positions computed separately. The fixture builds the scene; the first frame then
// puts the camera at its start offset, and StartCamera eases the offset and the rotation rate to
// their driving values. From there the tests switch modes: stop holds the position, lookAt faces
// the car, and RotateAroundTarget orbits and sinks. This probe reads the component's internal
// timer, flags, blur and offset tween, and sets its volume. The tests share the offset field with
// that tween, so the order of writes, frames and kills decides the result.
struct CameraFollowProbe {
    static void SetVolume(CameraFollow& c, PostProcessVolume* v) { c._volume = Ref<PostProcessVolume>(v); }
    static MotionBlur* Blur(const CameraFollow& c) { return c.Blur(); }
    static float Timer(const CameraFollow& c) { return c.timer; }
    static bool IsRotating(const CameraFollow& c) { return c.isRotating; }
    static bool GameStarted(const CameraFollow& c) { return c.gameStarted; }
    static const tween::Tween& OffsetTweener(const CameraFollow& c) { return c.offsetTweener; }
};
}  // namespace VehicleBehaviour::Utils
using Probe = VehicleBehaviour::Utils::CameraFollowProbe;

namespace {

// Checks made once per frame rely on this match: the orbit, for example, is expected to turn 90 ×
// 0.02 = 1.8 degrees in each frame.
constexpr double kStep = 0.02;  // one frame = exactly one physics step of the default length

void ExpectVecNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// A point less than half the chase camera's 60-degree field of view off the centre of its view is
// in view.
constexpr float kInView = 30.0f;

// Degrees between the camera's forward direction and the direction to a point.
float AimError(const Transform& cam, const Vec3& point) {
    // Measures only where the camera points; a roll about its own view axis would not show up.
    return math::Angle(cam.forward(), point - cam.position());
}

struct Pose {
    Vec3 position;
    Quat rotation;
};

// Where an offset in the car's space puts the camera: turned with the car, never below it.
Vec3 OffsetPoint(const Transform& car, const Vec3& offset) {
    // Rotates and translates but leaves out the car's scale, unlike the TransformPoint call used
    // to check the initial placement.
    Vec3 p = car.position() + car.rotation() * offset;
    // With the car at height 0 and an upright offset of -3, the height becomes 0 and not -3.
    p.y = std::max(p.y, car.position().y);
    return p;
}

// Tests share this scene setup. The offsets and rates at the bottom are inputs to Build, so a test
// that wants other values has to change them before calling it. The raw pointers refer to objects
// in the runtime's scene and are not owned here.
class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterFxTypes();
        TypeRegistry::Register<CameraFollow>();
        brimtest::InstallModulesWithoutPhysics(rt);
    }

    // A car at a turned pose and a camera on it with a volume and both effect objects.
    void Build(bool withTarget = true) {
        // Runs no frame, so a test can still change the car, the volume or the component before
        // the camera's start logic sees them.
        Scene& s = rt.ActiveScene();
        car = s.CreateObject("Car");
        car->transform().SetPosition({10, 1, 20});
        car->transform().SetRotation(math::Euler(0, 30, 0));
        camObj = s.CreateObject("Camera");
        camObj->transform().SetPosition({0, 20, 0});
        volume = camObj->AddComponent<PostProcessVolume>();
        volume->AddMotionBlur();
        pad = s.CreateObject("BoostPadEffect", &camObj->transform());
        // Both effects begin hidden, so one that is visible later was switched on by the camera or
        // by the test.
        pad->SetActive(false);
        jerry = s.CreateObject("JerryCanEffect", &camObj->transform());
        jerry->SetActive(false);
        cam = camObj->AddComponent<CameraFollow>();
        cam->startOffset = startOffset;
        cam->offset = drivingOffset;
        cam->lerpPositionMultiplier = lerpPos;
        cam->lerpRotationMultiplier = lerpRot;
        cam->boostPadEffect = Ref<GameObject>(pad);
        cam->jerryCanEffect = Ref<GameObject>(jerry);
        Probe::SetVolume(*cam, volume);
        if (withTarget)
            cam->target = Ref<Transform>(&car->transform());
    }

    Pose CamPose() const { return {camObj->transform().position(), camObj->transform().rotation()}; }

    // Plays the start and runs until both start tweens have ended.
    void DriveIn() {
        // This frame lets the component start: it keeps the configured offset as the driving goal
        // and holds the start offset until StartCamera.
        rt.Frame(kStep);
        cam->StartCamera();
        // The offset ease ends at 1.5 + 5.1 = 6.6 s and the rotation ramp at 1.5 + 6 = 7.5 s, so 8
        // s covers both.
        rt.RunSeconds(8.0, kStep);
    }

    Runtime rt;
    GameObject* car = nullptr;
    GameObject* camObj = nullptr;
    GameObject* pad = nullptr;
    GameObject* jerry = nullptr;
    PostProcessVolume* volume = nullptr;
    CameraFollow* cam = nullptr;
    // Positive z is ahead of the car, so the camera waits in front of it and then moves to a place
    // above and behind it.
    Vec3 startOffset{2, 3, 6};
    Vec3 drivingOffset{0, 7.6f, -8.084f};
    float lerpPos = 4;
    float lerpRot = 3;
};

TEST_F(CameraTest, InstanceLivesAsLongAsTheCamera) {
    Build();
    // The instance is available as soon as the component exists, before any frame, and other
    // components' start code depends on that.
    EXPECT_EQ(CameraFollow::Instance(), cam);
    Destroy(camObj);
    EXPECT_EQ(CameraFollow::Instance(), nullptr);
}

TEST_F(CameraTest, IsPlacedAtStartOffsetInTheTargetsSpaceFacingIt) {
    Build();
    car->transform().SetLocalScale({2, 2, 2});  // the placement applies the target's scale too
    cam->SetFollow(false);                      // so that nothing moves it afterwards
    rt.Frame(kStep);
    // Doubled by the scale, the offset (2, 3, 6) becomes (4, 6, 12) before the car's rotation and
    // position are applied.
    ExpectVecNear(camObj->transform().position(), car->transform().TransformPoint(startOffset), 1e-4f,
                  "placed");
    EXPECT_LT(AimError(camObj->transform(), car->transform().position()), 0.05f);
}

TEST_F(CameraTest, WaitsAtStartOffsetWithItsRotationFrozenUntilPlayStarts) {
    Build();
    rt.Frame(kStep);
    EXPECT_EQ(cam->CurrentOffset(), startOffset);
    EXPECT_EQ(cam->offset, drivingOffset) << "the driving offset is kept for the start move";
    EXPECT_EQ(cam->lerpRotationMultiplier, 0.0f);
    const Quat frozen = camObj->transform().rotation();
    for (int i = 0; i < 50; ++i) {
        Transform& t = car->transform();
        t.SetPosition(t.position() + t.forward() * 0.3f);
        t.SetRotation(math::Euler(0, 30.0f + static_cast<float>(i), 0));
        const float before = math::Distance(camObj->transform().position(), OffsetPoint(t, startOffset));
        rt.Frame(kStep);
        const float after = math::Distance(camObj->transform().position(), OffsetPoint(t, startOffset));
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        EXPECT_LT(after, before) << "it closes in on the start offset";
        EXPECT_LT(after, 4.0f) << "and trails it closely";
        ASSERT_LT(math::Angle(camObj->transform().rotation(), frozen), 0.01f);
    }
    // The car waits: the camera settles on the start offset, still not turning.
    rt.RunSeconds(3.0, kStep);
    ExpectVecNear(camObj->transform().position(), OffsetPoint(car->transform(), startOffset), 1e-3f,
                  "settled");
    EXPECT_LT(math::Angle(camObj->transform().rotation(), frozen), 0.01f);
}

TEST_F(CameraTest, StartMoveEasesOffsetAndRotationRateAfterTheDelay) {
    Build();
    rt.Frame(kStep);
    cam->StartCamera();
    EXPECT_TRUE(Probe::GameStarted(*cam));
    rt.RunSeconds(1.4, kStep);
    EXPECT_EQ(cam->CurrentOffset(), startOffset) << "the ease waits 1.5 s";
    EXPECT_EQ(cam->lerpRotationMultiplier, 0.0f);
    EXPECT_TRUE(Probe::OffsetTweener(*cam).IsActive());

    // Half way through the 5.1 s ease: InSine, not linear. The rotation rate ramps linearly over 6 s.
    rt.RunSeconds(1.5 + 2.55 - 1.4, kStep);
    Vec3 mid = startOffset + (drivingOffset - startOffset) * tween::Evaluate(tween::Ease::InSine, 0.5f);
    ExpectVecNear(cam->CurrentOffset(), mid, 0.2f, "offset half way");
    EXPECT_NEAR(cam->lerpRotationMultiplier, lerpRot * 2.55f / 6.0f, 0.05f);

    rt.RunSeconds(8.0 - 4.05, kStep);
    ExpectVecNear(cam->CurrentOffset(), drivingOffset, 1e-5f, "offset at the end");
    EXPECT_FLOAT_EQ(cam->lerpRotationMultiplier, lerpRot);
    EXPECT_FALSE(Probe::OffsetTweener(*cam).IsActive());
}

TEST_F(CameraTest, StartingTwiceChangesNothing) {
    Build();
    DriveIn();
    cam->offset = {0, 4, -6};  // as a preset would, after the ease
    cam->StartCamera();
    // Long enough for a restarted ease to run to its end, which would replace the preset with the
    // driving offset.
    rt.RunSeconds(8.0, kStep);
    EXPECT_EQ(cam->offset, Vec3(0, 4, -6));
    EXPECT_FLOAT_EQ(cam->lerpRotationMultiplier, lerpRot);
}

// The level manager writes the stored tuning offsets before its first frame; whichever of it and the
// camera starts first, the stored values are the ones the camera eases into.
struct OffsetTuner : Behaviour {
    // Runs in the first frame, when the camera already exists in both orders, so the instance is
    // set whether or not the camera has started.
    void OnStart() override {
        CameraFollow* c = CameraFollow::Instance();
        ASSERT_NE(c, nullptr);
        c->offset.y = 5;
        c->offset.z = -5;
    }
};

class StoredOffsetOrder : public CameraTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StoredOffsetOrder, StoredOffsetsShapeTheDrivingPosition) {
    const bool tunerFirst = GetParam();
    GameObject* tuner = rt.ActiveScene().CreateObject("Tuner");
    if (tunerFirst)
        tuner->AddComponent<OffsetTuner>();
    Build();
    if (!tunerFirst)
        tuner->AddComponent<OffsetTuner>();
    rt.Frame(kStep);
    EXPECT_EQ(cam->CurrentOffset(), startOffset) << "until play starts the camera holds its start offset";
    cam->StartCamera();
    rt.RunSeconds(8.0, kStep);
    ExpectVecNear(cam->CurrentOffset(), Vec3(drivingOffset.x, 5, -5), 1e-5f, "driving offset");
}

std::string OrderName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "TunerStartsFirst" : "CameraStartsFirst";
}

INSTANTIATE_TEST_SUITE_P(BothOrders, StoredOffsetOrder, ::testing::Bool(), OrderName);

TEST_F(CameraTest, FollowsTheCarThroughABendOverACrestKeepingItInView) {
    Build();
    DriveIn();
    // About 11.1 units for the default offset: the root of 7.6² + 8.084².
    const float reach = glm::length(drivingOffset);
    for (int i = 0; i < 90; ++i) {
        Transform& t = car->transform();
        // Along a bend over a crest: yaw and pitch both change, so the offset turns with the whole pose.
        t.SetRotation(math::Euler(std::sin(static_cast<float>(i) * 0.1f) * 8.0f,
                                  30.0f + static_cast<float>(i) * 1.5f, 0));
        t.SetPosition(t.position() + t.forward() * 0.35f);
        const float before = math::Distance(camObj->transform().position(), OffsetPoint(t, drivingOffset));
        rt.Frame(kStep);
        const Transform& c = camObj->transform();
        const float after = math::Distance(c.position(), OffsetPoint(t, drivingOffset));
        const float distance = math::Distance(c.position(), t.position());
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        EXPECT_LT(after, before) << "it closes in on its place behind the car";
        EXPECT_GT(distance, reach - 1.0f);
        // The far limit is wider than the near one because the camera trails a car that moves 0.35
        // units per frame.
        EXPECT_LT(distance, reach + 4.0f);
        // A negative projection on the car's forward axis puts the camera on the rear side,
        // however the car is turned.
        EXPECT_LT(glm::dot(c.position() - t.position(), t.forward()), 0.0f) << "behind the car";
        EXPECT_GT(c.position().y, t.position().y + 4.0f) << "above it";
        ASSERT_LT(AimError(c, t.position()), kInView) << "the car in view";
    }
    // The car stops: the camera settles at the driving offset, looking straight at the car.
    rt.RunSeconds(3.0, kStep);
    ExpectVecNear(camObj->transform().position(), OffsetPoint(car->transform(), drivingOffset), 1e-3f,
                  "settled");
    EXPECT_NEAR(math::Distance(camObj->transform().position(), car->transform().position()), reach, 1e-3f);
    EXPECT_LT(AimError(camObj->transform(), car->transform().position()), 0.05f);
}

// The two limits apply in turn. Car 0 with offset -3 is raised to the car's height 0, then to the
// 0.5 floor. Car 5 with offset -3 would be at 2 and is raised to 5. Car -4 with offset 1 gives -3,
// so only the floor decides.
struct HeightCase {
    float carY, offsetY, cameraY;
};

class HeightRules : public CameraTest, public ::testing::WithParamInterface<HeightCase> {};

// The desired height is never below the car (a negative world offset counts as 0) and the follow step
// never puts the camera below 0.5.
TEST_P(HeightRules, FollowHeight) {
    const HeightCase c = GetParam();
    // Set before Build, which copies it into the component.
    drivingOffset = {0, c.offsetY, -8};
    Build();
    car->transform().SetPosition({0, c.carY, 0});
    car->transform().SetRotation(math::Identity());
    DriveIn();
    // The eases are over by now; the extra time lets the position settle to within a thousandth.
    rt.RunSeconds(5.0, kStep);
    EXPECT_NEAR(camObj->transform().position().y, c.cameraY, 1e-3f);
    EXPECT_NEAR(camObj->transform().position().z, -8.0f, 1e-3f);
}

std::string HeightCaseName(const ::testing::TestParamInfo<HeightCase>& info) {
    // Looked up by case index, so the names have to stay in the order of the values below, and a
    // new case needs a name or the lookup reads past the array.
    static const char* const names[] = {"LowCarNegativeOffset", "HighCarNegativeOffset",
                                        "LowCarPositiveOffset", "SunkenCar"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Cases, HeightRules,
                         ::testing::Values(HeightCase{0, -3, 0.5f}, HeightCase{5, -3, 5}, HeightCase{0, 2, 2},
                                           HeightCase{-4, 1, 0.5f}),
                         HeightCaseName);

TEST_F(CameraTest, WithoutTargetTheCameraStaysWhereItWasPlaced) {
    Build(/*withTarget=*/false);
    const Pose placed = CamPose();
    rt.Frame(kStep);
    cam->StartCamera();
    rt.RunSeconds(3.0, kStep);
    cam->RotateAroundTarget(90);  // the orbit needs a target too (it only sinks)
    rt.RunSeconds(1.0, kStep);
    EXPECT_EQ(camObj->transform().position().x, placed.position.x);
    EXPECT_EQ(camObj->transform().position().z, placed.position.z);
    // Without a target only the sinking is left, at one unit per second; the tolerance allows for
    // one 0.02 frame either way.
    EXPECT_NEAR(camObj->transform().position().y, placed.position.y - 1.0f, 0.03f);
    EXPECT_LT(math::Angle(camObj->transform().rotation(), placed.rotation), 1e-4f);
}

TEST_F(CameraTest, StopHoldsTheCameraAndLookAtTurnsItToTheCar) {
    Build();
    DriveIn();
    cam->stop = true;
    // Taken after stop is set and before the car jumps, so any following during the next ten
    // frames would show.
    const Pose held = CamPose();
    car->transform().SetPosition(car->transform().position() + Vec3(5, 0, 12));
    rt.RunFrames(10, kStep);
    EXPECT_EQ(camObj->transform().position(), held.position);
    EXPECT_LT(math::Angle(camObj->transform().rotation(), held.rotation), 1e-4f);

    cam->lookAt = true;  // the plane finale
    for (int i = 0; i < 20; ++i) {
        car->transform().SetPosition(car->transform().position() + Vec3(0.5f, 0.4f, 1));
        rt.Frame(kStep);
        // The position has to stay exactly the same while the rotation tracks the car within the
        // same frame, with no smoothing lag.
        EXPECT_EQ(camObj->transform().position(), held.position);
        ASSERT_LT(AimError(camObj->transform(), car->transform().position()), 0.05f) << "frame " << i;
    }
}

TEST_F(CameraTest, OrbitCirclesTheCarAndSinksForTwoAndAHalfSeconds) {
    Build();
    DriveIn();
    cam->stop = true;
    cam->RotateAroundTarget(90);
    // Starting the orbit lifts the hold; otherwise the stop set just above would keep the camera
    // in place.
    EXPECT_FALSE(cam->stop);
    EXPECT_TRUE(Probe::IsRotating(*cam));
    const Vec3 p = car->transform().position();
    const float startY = camObj->transform().position().y;
    // 200 frames are 4 s, beyond the 2.5 s of sinking, so the loop also checks that the circling
    // continues at a constant height.
    for (int i = 0; i < 200; ++i) {
        // Each expected position starts from the camera's actual position one frame earlier, so
        // small errors do not add up over the run.
        const Vec3 before = camObj->transform().position();
        const float timerBefore = Probe::Timer(*cam);
        rt.Frame(kStep);
        const Vec3 now = camObj->transform().position();
        // 90 degrees a second about the world vertical through the car, one physics step per frame.
        Vec3 want = p + math::AngleAxis(90.0f * static_cast<float>(kStep), math::kUp) * (before - p);
        EXPECT_NEAR(now.x, want.x, 1e-3f) << "frame " << i;
        EXPECT_NEAR(now.z, want.z, 1e-3f) << "frame " << i;
        // The camera sinks by the frame time or by what is left on the timer, whichever is less,
        // and by nothing once the timer has run out. This keeps the total at 2.5 and not a
        // fraction of a step more.
        EXPECT_NEAR(now.y, before.y - std::min(static_cast<float>(kStep), std::max(timerBefore, 0.0f)), 1e-4f)
            << "frame " << i;
    }
    EXPECT_NEAR(startY - camObj->transform().position().y, 2.5f, 1e-4f) << "2.5 units in all";
    EXPECT_LE(Probe::Timer(*cam), 0.0f);
    EXPECT_LT(AimError(camObj->transform(), p), 2.0f) << "each frame it turns to face the car";
}

TEST_F(CameraTest, OrbitMaySinkBelowTheFollowClamp) {
    // A height of 0.2 lies under the 0.5 floor, so following ends on the floor and the orbit
    // starts from there.
    drivingOffset = {0, 0.2f, -6};
    Build();
    car->transform().SetPosition({0, 0, 0});
    DriveIn();
    rt.RunSeconds(3.0, kStep);
    ASSERT_NEAR(camObj->transform().position().y, 0.5f, 1e-4f);
    cam->RotateAroundTarget(45);
    rt.RunSeconds(3.0, kStep);
    // The floor belongs to the follow step alone: the orbit takes the full 2.5 off 0.5 and ends at
    // -2.
    EXPECT_NEAR(camObj->transform().position().y, 0.5f - 2.5f, 1e-3f);
}

TEST_F(CameraTest, OrbitWithLookAtOnlyFacesTheCarAndSinks) {
    Build();
    DriveIn();
    cam->stop = true;
    cam->lookAt = true;
    rt.Frame(kStep);
    cam->RotateAroundTarget(90);
    // Read after the orbit call, so the unchanged x and z show that lookAt suppresses the circling
    // and leaves only the turn and the sinking.
    const Vec3 start = camObj->transform().position();
    rt.RunSeconds(1.0, kStep);
    const Vec3 now = camObj->transform().position();
    EXPECT_NEAR(now.x, start.x, 1e-5f);
    EXPECT_NEAR(now.z, start.z, 1e-5f);
    EXPECT_NEAR(now.y, start.y - 1.0f, 1e-3f);
    EXPECT_LT(AimError(camObj->transform(), car->transform().position()), 1.0f);
}

TEST_F(CameraTest, BoostSwitchesShowOneEffectAndTheBlur) {
    enum Call { Boost, JerryCan };
    struct Case {
        Call call;
        bool active, padOn, jerryOn, blurOn;
    };
    Build();
    rt.Frame(kStep);
    MotionBlur* blur = Probe::Blur(*cam);
    // The camera has to hold the volume's own override, since the loop below writes through this
    // pointer and expects the calls to change the same object.
    ASSERT_EQ(blur, volume->motionBlur());
    // Switching either effect off also hides the other one and clears the blur, so the last call
    // decides the whole state.
    for (Case c : {Case{Boost, true, true, false, true}, Case{Boost, false, false, false, false},
                   Case{JerryCan, true, false, true, true}, Case{JerryCan, false, false, false, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << (c.call == Boost ? "SetBoostEffect(" : "SetJerryCanBoostEffect(") << c.active << ")");
        pad->SetActive(true);  // both shown, blur on: each call hides the other effect
        jerry->SetActive(true);
        blur->active = true;
        if (c.call == Boost) {
            cam->SetBoostEffect(c.active);
        } else {
            cam->SetJerryCanBoostEffect(c.active);
        }
        EXPECT_EQ(pad->activeSelf(), c.padOn);
        EXPECT_EQ(jerry->activeSelf(), c.jerryOn);
        EXPECT_EQ(blur->active, c.blurOn);
    }
}

TEST_F(CameraTest, BoostSwitchesWorkWithoutAMotionBlurOverride) {
    Build();
    // Removed before the first frame, so the component starts with no override and its blur
    // pointer stays null. Both switches still have to show and hide their objects.
    volume->hasMotionBlur = false;
    rt.Frame(kStep);
    EXPECT_EQ(Probe::Blur(*cam), nullptr);
    cam->SetBoostEffect(true);
    EXPECT_TRUE(pad->activeSelf());
    cam->SetJerryCanBoostEffect(true);
    EXPECT_FALSE(pad->activeSelf());
    EXPECT_TRUE(jerry->activeSelf());
}

TEST_F(CameraTest, ChangeCameraLerpRaisesBothRatesToTenInOneSecond) {
    Build();
    DriveIn();
    cam->ChangeCameraLerp();
    rt.Frame(kStep);  // tweens made this frame start with the next one
    rt.RunSeconds(0.5, kStep);
    // The change lasts 1 s and uses the library's default ease, so the expected fraction comes
    // from the same function and not from a fixed number.
    const float k = tween::Evaluate(tween::kDefaultEase, 0.5f);
    EXPECT_NEAR(cam->lerpPositionMultiplier, lerpPos + (10 - lerpPos) * k, 0.15f);
    EXPECT_NEAR(cam->lerpRotationMultiplier, lerpRot + (10 - lerpRot) * k, 0.15f);
    rt.RunSeconds(0.6, kStep);
    // Both rates end at exactly 10 whatever they started from, here 4 and 3.
    EXPECT_FLOAT_EQ(cam->lerpPositionMultiplier, 10);
    EXPECT_FLOAT_EQ(cam->lerpRotationMultiplier, 10);
}

TEST_F(CameraTest, PresetWrittenAfterKillOffsetTweenerStaysInForce) {
    Build();
    rt.Frame(kStep);
    cam->StartCamera();
    // At 3 s the ease is 1.5 s into its 5.1 s, so the kill really interrupts it.
    rt.RunSeconds(3.0, kStep);  // easing in
    ASSERT_TRUE(Probe::OffsetTweener(*cam).IsActive());
    cam->KillOffsetTweener();
    EXPECT_FALSE(Probe::OffsetTweener(*cam).IsActive());
    cam->offset.y = 2.5f;
    cam->offset.z = -4;
    // Read back after the kill because the interrupted ease leaves x between its start and end
    // values.
    const float x = cam->offset.x;
    rt.RunSeconds(8.0, kStep);
    EXPECT_EQ(cam->offset, Vec3(x, 2.5f, -4));
    EXPECT_FLOAT_EQ(cam->lerpRotationMultiplier, lerpRot) << "the rotation ramp is not the offset tween";
    cam->KillOffsetTweener();  // nothing left to kill: harmless
    EXPECT_EQ(cam->offset, Vec3(x, 2.5f, -4));
}

// A preset or tuning value written at any time before or during the start move is where the move ends:
// the settings panel opened on the main menu leaves the camera in its start pose, on the car, and the
// choice lasts through the start move. The parameter is when it is written: before play (-1) or so many
// seconds after play started.
class OffsetWritten : public CameraTest, public ::testing::WithParamInterface<double> {};

TEST_P(OffsetWritten, BeforeOrDuringTheStartMoveIsWhereTheMoveEnds) {
    const double writtenAt = GetParam();
    Build();
    rt.Frame(kStep);
    const Pose waiting = CamPose();
    auto write = [&] {
        cam->KillOffsetTweener();  // as the settings panel does before a preset
        cam->offset.y = 2.5f;
        cam->offset.z = -4;
    };
    if (writtenAt < 0) {
        write();
        rt.RunSeconds(1.0, kStep);
        ExpectVecNear(CamPose().position, OffsetPoint(car->transform(), startOffset), 1e-2f,
                      "still in the start pose");
        EXPECT_LT(math::Angle(CamPose().rotation, waiting.rotation), 0.01f) << "still facing the car";
        cam->StartCamera();
    } else {
        cam->StartCamera();
        rt.RunSeconds(writtenAt, kStep);
        write();
    }
    rt.RunSeconds(8.0, kStep);
    const Vec3 chosen(drivingOffset.x, 2.5f, -4);
    ExpectVecNear(cam->CurrentOffset(), chosen, 1e-5f, "the chosen offset");
    ExpectVecNear(camObj->transform().position(), OffsetPoint(car->transform(), chosen), 1e-2f,
                  "the camera drives there");
}

INSTANTIATE_TEST_SUITE_P(Times, OffsetWritten, ::testing::Values(-1.0, 0.5, 3.0));

TEST_F(CameraTest, ChaseCameraTemplateIsComplete) {
    Resources::SetRoot(BRIM_CONTENT_DIR);
    RegisterUiTypes();  // the respawn cut's canvas
    RegisterCameraTypes();
    auto* tpl = Resources::Load<Template>("templates/ChaseCamera");
    ASSERT_NE(tpl, nullptr);
    GameObject* go = Instantiate(*tpl->root());
    ASSERT_NE(go, nullptr);
    auto* c = go->GetComponent<CameraFollow>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CameraFollow::Instance(), c);
    EXPECT_EQ(Camera::main(), go->GetComponent<Camera>());
    GameObject* target = rt.ActiveScene().CreateObject("Car");
    c->target = Ref<Transform>(&target->transform());
    rt.Frame(kStep);
    ASSERT_NE(Probe::Blur(*c), nullptr);
    EXPECT_FALSE(Probe::Blur(*c)->active);
    ASSERT_TRUE(c->boostPadEffect && c->jerryCanEffect);
    EXPECT_FALSE(c->boostPadEffect->activeSelf());
    EXPECT_FALSE(c->jerryCanEffect->activeSelf());
    EXPECT_EQ(c->boostPadEffect->transform().parent(), &go->transform());
    c->SetBoostEffect(true);
    rt.Frame(kStep);
    auto* lines = c->boostPadEffect->GetComponent<ParticleSystem>();
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->isPlaying());
    EXPECT_TRUE(Probe::Blur(*c)->active);
}

}  // namespace
