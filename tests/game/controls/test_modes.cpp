// The three steering modes driven by a scripted finger, frame by frame: the steering value each
// yields (what the car reads through Controller::GetHorizontal) and the wheel image it turns.
#include "ControlsTestSupport.h"
#include "engine/ui/SteeringWheel.h"

#include <iostream>
#include <sstream>

using namespace controlstest;
using engine::Vec2;

namespace {

// One line per run, so the steering a finger yields can be read in the test log.
void Show(const char* mode, const std::vector<float>& values) {
    std::ostringstream out;
    out << mode << " steering by frame:";
    for (float v : values)
        out << ' ' << std::round(v * 1000.0f) / 1000.0f;
    std::cout << out.str() << '\n';
}

}  // namespace

TEST_F(ControlsTest, DragModeFollowsTheFingerSmoothly) {
    Build(2);
    Frame();
    // Down at the centre, 180 px to the right over six frames, held, then let go.
    engine::InputScript s;
    s.Press({540, 400}).DragTo({720, 400}, 6).Hold(10).Release().Hold(20);
    Play(s);
    std::vector<float> got, want;
    float h = 0.0f;
    const float factor = 3.0f / 1080.0f;
    for (int f = 0; f < s.frameCount(); ++f) {
        Frame();
        float x = 540.0f + 30.0f * static_cast<float>(std::min(f, 6));
        float target = (f == 0 || f > 16) ? 0.0f : (x - 540.0f) * factor;
        h += (target - h) * std::min(1.0f, static_cast<float>(kDt) * 9.0f);
        want.push_back(h);
        got.push_back(Controller::GetHorizontal());
        EXPECT_EQ(Controller::IsHold(), f <= 16) << f;
    }
    Show("drag", got);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5) << "frame " << i;
    EXPECT_EQ(got[0], 0.0f);  // the touch-down frame aims at 0
    EXPECT_GT(got[16], 0.4f);
    EXPECT_EQ(State(), LevelManager::State::Playing);
}

TEST_F(ControlsTest, HoldButtonsSteerFullLockAndTurnTheWheelImage) {
    Build(1);
    Frame();
    Vec2 left = CenterOf("LeftButton"), right = CenterOf("RightButton");
    engine::InputScript s;
    s.Press(left).Hold(3).Release().Press(right, 1).Hold(2).Press(left, 0).Hold(1).Release(0).Release(1);
    Play(s);
    auto* tap = Control()->GetComponent<TapAndHold>();
    std::vector<float> got, angles;
    for (int f = 0; f < s.frameCount(); ++f) {
        Frame();
        got.push_back(Controller::GetHorizontal());
        angles.push_back(tap->steeringWheel->localEulerAngles().z);
    }
    Show("hold buttons", got);
    // Left held; released; right held; both (left wins); left let go; right let go.
    EXPECT_EQ(got, (std::vector<float>{-1, -1, -1, -1, 0, 1, 1, 1, -1, -1, 1, 0}));
    // The image eases towards 240 (left) from its centre angle; the first-touch frame re-centres it.
    float k = 2.3f * static_cast<float>(kDt);
    float z = 120.0f + (240.0f - 120.0f) * k;
    EXPECT_NEAR(angles[0], z, 1e-3);
    EXPECT_NEAR(angles[1], z, 1e-3);  // DisableTutorial put it back to 120 before easing again
    EXPECT_NEAR(angles[2], z + (240.0f - z) * k, 1e-3);
}

TEST_F(ControlsTest, WheelModeSteersByTheWheelsAngle) {
    Build(0);
    Frame();
    Vec2 c = CenterOf("WheelBase/Wheel");
    auto at = [&](float deg) {
        return c + 150.0f * Vec2(std::cos(deg * engine::kDeg2Rad), std::sin(deg * engine::kDeg2Rad));
    };
    engine::InputScript s;
    s.Press(at(0));
    for (int i = 1; i <= 9; ++i)
        s.DragTo(at(-10.0f * i), 1);  // a quarter turn clockwise, 10 degrees a frame
    s.Release().Hold(4);
    Play(s);
    std::vector<float> got;
    for (int f = 0; f < s.frameCount(); ++f) {
        Frame();
        got.push_back(Controller::GetHorizontal());
    }
    Show("wheel", got);
    std::vector<float> want{0};
    for (int i = 1; i <= 9; ++i)
        want.push_back(0.05f * i);
    // Released: back at 300 degrees per second, 5 degrees (0.025) a frame, from the release frame on.
    for (int i = 1; i <= 5; ++i)
        want.push_back(0.45f - 0.025f * i);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << "frame " << i;
    EXPECT_EQ(State(), LevelManager::State::Playing);
}

TEST_F(ControlsTest, DragModeEdgeCases) {
    Build(2);
    Frame();
    // With 0.2 s frames the value reaches its target in one frame (9 x 0.2 > 1).
    Play(engine::InputScript().Press({540, 400}).DragTo({630, 400}, 1));
    rt.Frame(0.2);
    rt.Frame(0.2);
    EXPECT_NEAR(Swap::Horizontal(), 90.0f * 3.0f / 1080.0f, 1e-6);
    Play(engine::InputScript().Release());
    rt.Frame(0.2);
    EXPECT_EQ(Swap::Horizontal(), 0.0f);
    EXPECT_FALSE(Swap::IsHold());

    // A tap within one frame leaves no finger held behind.
    Play(engine::InputScript().Tap({100, 100}));
    Frame();
    EXPECT_FALSE(Swap::IsHold());
    Frame(3);
    EXPECT_FALSE(Controller::IsHold());
}

TEST_F(ControlsTest, DragSensitivityIsSharedAndDefaultsOnce) {
    Build(2);
    Frame();
    EXPECT_EQ(Swap::Sensitivity(), 3.0f)
        << "none set in this runtime: the first drag control sets its default";
    EXPECT_FLOAT_EQ(Control()->GetComponent<Swap>()->factor, 3.0f / 1080.0f);
    Swap::SetSensitivity(1.5f);
    controller->Initialize();
    Frame();
    EXPECT_FLOAT_EQ(Control()->GetComponent<Swap>()->factor, 1.5f / 1080.0f) << "shared by every instance";
}

TEST_F(ControlsTest, DragHintGoesAtTheFirstHoldAndTheImageTurnsAtAFixedRate) {
    Build(2);
    Frame();
    auto* swap = Control()->GetComponent<Swap>();
    engine::Transform* wheel = swap->steeringWheel.get();
    EXPECT_TRUE(swap->tutorialObject->activeSelf());
    Play(engine::InputScript().Press({540, 400}).DragTo({900, 400}, 1).Hold(80));
    Frame();
    EXPECT_FALSE(swap->tutorialObject->activeSelf());
    EXPECT_FALSE(swap->tutorialAnimator->enabled());
    EXPECT_NEAR(wheel->localEulerAngles().z, 119.0f, 1e-3);  // centred, within 2 degrees of the hint's 120
    // Steering right: the image turns at 200 degrees per second until it is within 2 degrees.
    std::vector<float> z;
    for (int i = 0; i < 60; ++i) {
        Frame();
        z.push_back(wheel->localEulerAngles().z);
    }
    float step = 200.0f * static_cast<float>(kDt);
    EXPECT_NEAR(z[0] - z[1], step, 1e-3);
    EXPECT_NEAR(z[5] - z[6], step, 1e-3);
    float target = 119.0f - Swap::Horizontal() * 119.0f;
    EXPECT_NEAR(z.back(), target, 1e-3);
}

TEST_F(ControlsTest, WheelImageSettlesAtLowFrameRates) {
    // At 30 frames per second a 10 degree gap must close, not swing about the target for ever.
    engine::GameObject* o = rt.ActiveScene().CreateObject("Wheel");
    o->transform().SetLocalEulerAngles({0, 0, 109});
    std::vector<float> z;
    for (int i = 0; i < 6; ++i) {
        TurnWheelLinear(o->transform(), 119.0f, 238.0f, 1.0f / 30.0f);
        z.push_back(o->transform().localEulerAngles().z);
    }
    EXPECT_NEAR(z[0], 109.0f + 200.0f / 30.0f, 1e-3);
    for (std::size_t i = 1; i < z.size(); ++i)
        EXPECT_NEAR(z[i], 119.0f, 1e-3) << i;
    // At or past the far end it snaps.
    o->transform().SetLocalEulerAngles({0, 0, 300});
    TurnWheelLinear(o->transform(), 0.0f, 238.0f, 1.0f / 60.0f);
    EXPECT_NEAR(o->transform().localEulerAngles().z, 0.0f, 1e-3);
}

TEST_F(ControlsTest, HoldButtonLinearTurningWhileTheHintShows) {
    Build(1);
    Frame();
    auto* tap = Control()->GetComponent<TapAndHold>();
    tap->IsLinear = true;
    tap->steeringWheel->SetLocalEulerAngles({0, 0, 120});
    // Held before the level starts: the hint still shows for this frame.
    Play(engine::InputScript().Press(CenterOf("LeftButton")).Hold(3));
    Frame();
    EXPECT_NEAR(tap->steeringWheel->localEulerAngles().z, 120.0f + 200.0f * static_cast<float>(kDt), 1e-3);
    Frame();
    // The first touch removed the hint: smooth easing from the centre again.
    float k = 2.3f * static_cast<float>(kDt);
    EXPECT_NEAR(tap->steeringWheel->localEulerAngles().z, 120.0f + 120.0f * k, 1e-3);
}

TEST_F(ControlsTest, HoldButtonFlagsWhenTheFingerSlidesOff) {
    Build(1);
    Frame();
    auto* tap = Control()->GetComponent<TapAndHold>();
    JoyButton* left = tap->moveLeftButton.get();
    int downs = 0, ups = 0;
    left->onPointerDown.AddListener([&] { ++downs; });
    left->onPointerUp.AddListener([&] { ++ups; });
    Vec2 c = CenterOf("LeftButton");
    Play(engine::InputScript().Press(c).DragTo({540, 1300}, 2).DragTo(c, 1).Release());
    Frame();
    EXPECT_TRUE(left->IsPressed() && left->IsFingerStay());
    Frame(2);
    EXPECT_TRUE(left->IsPressed());
    EXPECT_FALSE(left->IsFingerStay());
    EXPECT_EQ(TapAndHold::Horizontal(), 0.0f);
    Frame();
    EXPECT_TRUE(left->IsFingerStay());
    EXPECT_EQ(TapAndHold::Horizontal(), -1.0f);
    Frame();
    EXPECT_FALSE(left->IsPressed() || left->IsFingerStay());
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // Hidden while held: both flags go, and the release later reaches nothing.
    Play(engine::InputScript().Press(c).Hold(1).Release());
    Frame();
    EXPECT_TRUE(left->IsPressed());
    left->gameObject()->SetActive(false);
    EXPECT_FALSE(left->IsPressed() || left->IsFingerStay());
    Frame(2);
    EXPECT_EQ(ups, 1);
    left->gameObject()->SetActive(true);

    Play(engine::InputScript().Press(c));
    Frame();
    EXPECT_TRUE(left->IsFingerStay());
    left->ResetButton();
    EXPECT_FALSE(left->IsPressed() || left->IsFingerStay());
}
