// The slow-motion assist of the wheel mode: on after the finger rests near the centre, off when it
// moves away, after a short release, at a respawn or when the assist is disabled; never reached
// once its control is gone.
#include "ControlsTestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/ui/SteeringWheel.h"

using namespace controlstest;
using engine::Vec2;

namespace {

class SlowMotionAssist : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        Build(0);
        Frame();
        helper = Control()->GetComponentInChildren<SteeringWheelHelper>();
        ASSERT_NE(helper, nullptr);
        centre = CenterOf("WheelBase/Wheel");
        mixer = engine::Resources::Load<engine::AudioMixer>("audio/MasterMixer");
        ASSERT_NE(mixer, nullptr);
    }
    float Pitch() const {
        float p = -1;
        mixer->GetFloat("pitch", p);
        return p;
    }
    void ExpectOff() {
        EXPECT_FALSE(helper->isHelperEnabled);
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
        EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.02f);
        EXPECT_EQ(Pitch(), 1.0f);
    }
    void ExpectOn() {
        EXPECT_TRUE(helper->isHelperEnabled);
        EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.1f);
        EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.002f);
        EXPECT_FLOAT_EQ(Pitch(), 0.1f);
    }
    // Puts a finger on the wheel near its centre (outside the wheel's own dead zone) and holds it.
    void RestNearCentre(int frames) {
        Play(engine::InputScript().Press(centre + Vec2(40, 0)).Hold(frames - 1));
        Frame(frames);
    }

    SteeringWheelHelper* helper = nullptr;
    engine::AudioMixer* mixer = nullptr;
    Vec2 centre{0.0f};
};

}  // namespace

TEST_F(SlowMotionAssist, RestingNearTheCentreForASecondSlowsTheGame) {
    engine::GameObject* hint = helper->helperObject.get();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->name(), "Helper");
    EXPECT_FALSE(hint->activeSelf());

    RestNearCentre(58);
    ExpectOff();
    Frame(3);
    ExpectOn();
    EXPECT_EQ(helper->steeringWheelImage->color(), SteeringWheelHelper::OnColor);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_EQ(helper->timer, 0.0f);

    // Held on: the physics step shrinks once, not again.
    Frame(120);
    ExpectOn();

    // Sliding out of the centre zone ends it at once.
    Play(engine::InputScript().DragTo(centre + Vec2(250, 0), 1));
    Frame();
    ExpectOff();
    EXPECT_EQ(helper->steeringWheelImage->color(), SteeringWheelHelper::OffColor);
    EXPECT_FALSE(hint->activeSelf());
}

TEST_F(SlowMotionAssist, AwayFromTheCentreTheTimerWaitsInsteadOfRestarting) {
    RestNearCentre(30);
    Play(engine::InputScript().DragTo(centre + Vec2(250, 0), 1).Hold(20).DragTo(centre + Vec2(40, 0), 1));
    Frame(22);
    ExpectOff();
    EXPECT_NEAR(helper->timer, 31.0f / 60.0f, 1e-4);
    Frame(30);
    ExpectOn();
}

TEST_F(SlowMotionAssist, LettingGoEndsItAfterHalfASecondOfRealTime) {
    RestNearCentre(61);
    ExpectOn();
    Play(engine::InputScript().Release());
    Frame(28);
    ExpectOn();
    Frame(3);
    ExpectOff();
    EXPECT_EQ(helper->timerDisable, 0.0f);
}

TEST_F(SlowMotionAssist, RespawnAndDisablingRestoreNormalSpeed) {
    RestNearCentre(61);
    ExpectOn();
    level->OnRespawn.Invoke();
    ExpectOff();

    Play(engine::InputScript().Release().Hold(1));
    Frame(2);
    RestNearCentre(61);
    ExpectOn();
    helper->SetEnabled(false);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.02f);
    EXPECT_EQ(Pitch(), 1.0f);
}

TEST_F(SlowMotionAssist, ARespawnAfterTheModeChangedReachesNoOldAssist) {
    engine::Settings::SetInt("controllerType", 2);
    Controller::UpdateControllerVariable();
    controller->Initialize();
    Frame();
    engine::Time::SetTimeScale(0.5f);
    level->OnRespawn.Invoke();
    EXPECT_EQ(engine::Time::TimeScale(), 0.5f);
    EXPECT_EQ(level->OnRespawn.SubscriberCount(), 0u);
}
