// The on-screen steering wheel turned by a scripted finger: angle, value, the "Horizontal" axis,
// full lock, the return when released, and a second finger.
#include "UiTestSupport.h"
#include "engine/ui/SteeringWheel.h"

#include <cmath>

using namespace engine;
using uitest::UiTest;

namespace {

class SteeringWheelControl : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* w = Element("Wheel", {0, 0}, {400, 400});
        wheel = w->AddComponent<SteeringWheel>();
        wheel->maximumSteeringAngle = 200;
        wheel->wheelReleasedSpeed = 300;
    }
    // A point on a circle of radius 150 about the wheel's centre, at `deg` (counter-clockwise from
    // the right).
    Vec2 At(float deg) const {
        return center + 150.0f * Vec2(std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad));
    }
    // Drags finger `finger` around the centre from its current angle by `by` degrees, 10 per frame.
    void Turn(InputScript& s, float from, float by, int finger = 0) {
        int steps = static_cast<int>(std::abs(by) / 10.0f);
        for (int i = 1; i <= steps; ++i)
            s.DragTo(At(from + by * static_cast<float>(i) / steps), 1, finger);
    }
    SteeringWheel* wheel = nullptr;
};

}  // namespace

TEST_F(SteeringWheelControl, TurningClockwiseSteersRightAndFeedsTheAxis) {
    InputScript s;
    s.Press(At(0));
    Turn(s, 0, -90);  // clockwise on screen
    Input::Play(s);
    Frame(s.frameCount());
    EXPECT_TRUE(wheel->IsHeld());
    EXPECT_NEAR(wheel->Angle(), 90, 1e-3);
    EXPECT_NEAR(wheel->Value(), 0.45f, 1e-5);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.45f, 1e-5);
    EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 270, 1e-3);
    EXPECT_EQ(wheel->CenterPoint(), center);
    EXPECT_NEAR(glm::length(wheel->PointerPosition() - At(-90)), 0, 1e-3);
}

TEST_F(SteeringWheelControl, FullLockClampsAndReleaseReturnsAtTheReleasedSpeed) {
    InputScript s;
    s.Press(At(90));
    Turn(s, 90, 300);  // counter-clockwise: left, beyond the 200 degree lock
    s.Release();
    Input::Play(s);
    Frame(s.frameCount() - 1);
    EXPECT_NEAR(wheel->Angle(), -200, 1e-3);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -1, 1e-6);
    // Released: 300 degrees per second, 5 per frame at 60 frames per second, the release frame included.
    std::vector<float> angles;
    for (int i = 0; i < 4; ++i) {
        Frame();
        angles.push_back(wheel->Angle());
    }
    EXPECT_FALSE(wheel->IsHeld());
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(angles[i], -195.0f + 5.0f * i, 1e-3) << i;
    Frame(40);
    EXPECT_EQ(wheel->Angle(), 0);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST_F(SteeringWheelControl, ReturnUsesRealTimeAndTheMaximumCanChange) {
    InputScript s;
    s.Press(At(0));
    Turn(s, 0, -100);
    Input::Play(s);
    Frame(s.frameCount());
    wheel->maximumSteeringAngle = 50;  // as the tuning menu does
    Frame();
    EXPECT_NEAR(wheel->Angle(), 50, 1e-3);
    EXPECT_NEAR(wheel->Value(), 1, 1e-6);
    Input::Play(InputScript().Release());
    Time::SetTimeScale(0.1f);
    Frame();
    EXPECT_NEAR(wheel->Angle(), 45, 1e-3);
}

TEST_F(SteeringWheelControl, SecondFingerAndCentreDoNotTurnIt) {
    InputScript s;
    s.Press(At(0), 0).And().Press(At(180), 1);
    Turn(s, 180, -60, 1);  // the second finger turns; the wheel follows only the first
    s.DragTo(center + Vec2(5, 5), 1, 0).DragTo(center + Vec2(-5, 5), 1, 0);  // through the dead zone
    Input::Play(s);
    Frame(s.frameCount());
    EXPECT_NEAR(wheel->Angle(), 0, 1e-3);
    EXPECT_TRUE(wheel->IsHeld());
}

TEST_F(SteeringWheelControl, DisablingReleasesAndZeroesTheAxis) {
    InputScript s;
    s.Press(At(0));
    Turn(s, 0, -40);
    Input::Play(s);
    Frame(s.frameCount());
    EXPECT_GT(Input::GetAxis("Horizontal"), 0);
    wheel->SetEnabled(false);
    EXPECT_FALSE(wheel->IsHeld());
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}
