// Drift, combo and score rules of the player car, frame by frame on a bare car (its physics world never
// steps: the speed is set on the wheel vehicle directly).
#include "PlayerTestSupport.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace playertest {
namespace {

using engine::Vec3;

class DriftTest : public PlayerTestBase {
  protected:
    void SetUp() override {
        PlayerTestBase::SetUp();
        // No physics step in these tests: the speed stays what the test sets.
        engine::Time::SetFixedDeltaTime(1.0e6f);
        engine::InstallPhysics(rt);
        engine::Scene& s = rt.ActiveScene();
        car = s.CreateObject("Car");
        body = &s.CreateObject("Body", &car->transform())->transform();
        body->SetLocalEulerAngles({0, 180, 0});
        s.CreateObject("CenterOfMass", &car->transform());
        for (int i = 0; i < 2; ++i) {
            engine::GameObject* w = s.CreateObject("Wheel" + std::to_string(i), &car->transform());
            w->AddComponent<engine::WheelCollider>();
            emitters.push_back(w->AddComponent<VehicleBehaviour::Trails::TrailEmitter>());
        }
        car->AddComponent<engine::Rigidbody>();
        vehicle = car->AddComponent<WheelVehicle>();
        fire = s.CreateObject("Fire", &car->transform())->AddComponent<engine::ParticleSystem>();
        player = car->AddComponent<PlayerController>();
        Probe::SetRefs(*player, vehicle, body, fire);
        player->Initialize();
    }

    float Yaw() const { return body->localEulerAngles().y; }
    void SetYaw(float y) { body->SetLocalEulerAngles({0, y, 0}); }
    // A yaw rate large enough that the body reaches its target within one frame.
    void Snap() {
        player->maxDriftSpeed = 1.0e6f;
        Probe::driftSpeed(*player) = 1.0e6f;
    }

    engine::GameObject* car = nullptr;
    engine::Transform* body = nullptr;
    WheelVehicle* vehicle = nullptr;
    engine::ParticleSystem* fire = nullptr;
    PlayerController* player = nullptr;
    std::vector<VehicleBehaviour::Trails::TrailEmitter*> emitters;
};

TEST_F(DriftTest, DriftingStartsAtTwoDegreesOfYaw) {
    struct Case {
        float yaw;
        bool drifting;
    } cases[] = {{180, false},     {181.99f, false}, {182.01f, true},
                 {178.01f, false}, {177.99f, true},  {245, true}};
    for (const Case& c : cases) {
        SetYaw(c.yaw);
        Steer(0);
        vehicle->SetSpeed(0);
        Frame();
        EXPECT_EQ(Probe::isDrifting(*player), c.drifting) << "yaw " << c.yaw;
        for (auto* e : emitters)
            EXPECT_EQ(e->Enabled, c.drifting) << "emitters follow the drift, yaw " << c.yaw;
    }
    // With changeEmitters clear every emitter stays on.
    Probe::changeEmitters(*player) = false;
    SetYaw(180);
    Frame();
    for (auto* e : emitters)
        EXPECT_TRUE(e->Enabled);
}

TEST_F(DriftTest, TargetYawFollowsSteeringAndSpeed) {
    struct Case {
        float speed, h, yaw;
    } cases[] = {
        {15.9f, 1, 180},                       // below 16 the speed counts as 0
        {16, 1, 196},                          // 180 + 16/65 * 65
        {16, -1, 164},                         //
        {32.5f, 0.5f, 196.25f}, {65, 1, 245},  // full lock at full speed: maxDriftRotate
        {120, -1, 115},                        // above DefaultMaxSpeed counts as DefaultMaxSpeed
        {-40, 1, 180},                         // reversing
    };
    for (const Case& c : cases) {
        SetYaw(180);
        Snap();
        vehicle->SetSpeed(c.speed);
        Steer(c.h);
        Frame();
        EXPECT_NEAR(Yaw(), c.yaw, 1e-3) << "speed " << c.speed << " steer " << c.h;
    }
}

TEST_F(DriftTest, BodyTurnsAtAGrowingYawRate) {
    // Wheel mode: nothing resets the rate, so it grows from 0 by increaseDriftSpeed per second.
    vehicle->SetSpeed(65);
    Steer(1);
    float expectedYaw = 180, rate = 0;
    const float dt = static_cast<float>(kDt);
    for (int i = 0; i < 120; ++i) {
        Frame();
        rate = std::min(rate + 20 * dt, 120.0f);
        expectedYaw += rate * dt;
        ASSERT_NEAR(Yaw(), expectedYaw, 1e-2) << "frame " << i;
    }
    EXPECT_NEAR(Probe::driftSpeed(*player), 40, 1e-3);
    // It never exceeds maxDriftSpeed, and it stops at the target.
    Seconds(10);
    EXPECT_NEAR(Probe::driftSpeed(*player), 120, 1e-4);
    EXPECT_NEAR(Yaw(), 245, 1e-3);
    // The steering goes back to the middle: the body straightens at the same rate.
    Steer(0);
    Frame();
    EXPECT_NEAR(Yaw(), 245 - 120 * dt, 1e-2);
    Seconds(1);
    EXPECT_NEAR(Yaw(), 180, 1e-3);
    EXPECT_FALSE(Probe::isDrifting(*player));
}

TEST_F(DriftTest, ScoreStepsOfEightTimesComboWhileDrifting) {
    SetYaw(200);
    vehicle->SetSpeed(65);
    Steer(1);
    std::vector<int> scores;
    player->OnScoreChanged.Subscribe([&](int s) { scores.push_back(s); });
    Frame(60);  // one second at 60 frames per second: a step every third frame
    EXPECT_EQ(player->Score(), 160);
    ASSERT_EQ(scores.size(), 20u);
    EXPECT_EQ(scores.front(), 8);
    EXPECT_NEAR(player->ComboPercent(), 20, 1e-3);

    // At 10 frames per second every frame steps: one step per frame, never two.
    int before = player->Score();
    Frame(10, 0.1);
    EXPECT_EQ(player->Score() - before, 80);
    // At 25 frames per second the timer restarts from 0 at each step: a step every second frame.
    before = player->Score();
    Frame(25, 0.04);
    EXPECT_EQ(player->Score() - before, 12 * 8);

    // Straight again: the score stays, the meter drains.
    SetYaw(180);
    Steer(0);
    vehicle->SetSpeed(0);
    before = player->Score();
    float percent = player->ComboPercent();
    Frame(30);
    EXPECT_EQ(player->Score(), before);
    EXPECT_NEAR(player->ComboPercent(), percent - 10, 1e-3);
}

TEST_F(DriftTest, ComboRisesAtAFullMeterWithoutCarryOver) {
    SetYaw(200);
    vehicle->SetSpeed(65);
    Steer(1);
    player->SetComboPercent(99.9f);
    std::vector<int> combos;
    player->OnComboChanged.Subscribe([&](int c) { combos.push_back(c); });
    Frame(1, 0.2);  // +4: passes 100
    EXPECT_EQ(player->Combo(), 2);
    EXPECT_FLOAT_EQ(player->ComboPercent(), 15);
    EXPECT_FLOAT_EQ(Probe::increaseComboFactor(*player), 15);
    EXPECT_EQ(combos, std::vector<int>{2});
    // The next level takes 85 / 15 seconds; score steps are now worth 16.
    int before = player->Score();
    Frame(1, 0.05);
    EXPECT_EQ(player->Score() - before, 16);
    Seconds(85.0 / 15 - 0.1);
    EXPECT_EQ(player->Combo(), 2);
    Seconds(0.2);
    EXPECT_EQ(player->Combo(), 3);
    EXPECT_FLOAT_EQ(Probe::increaseComboFactor(*player), 11.25f);
}

TEST_F(DriftTest, EmptyMeterDropsComboToOneAndRestoresTheFillRate) {
    player->SetCombo(3);
    player->SetComboPercent(1);
    Probe::increaseComboFactor(*player) = 11.25f;  // the fill rate of combo 3
    Frame();
    std::vector<float> percents;
    player->OnComboPercentChanged.Subscribe([&](float p) { percents.push_back(p); });
    Frame(6);  // 1 - 11.25/60 - 6 * 11.25/60 < 0
    EXPECT_EQ(player->Combo(), 1);
    EXPECT_FLOAT_EQ(player->ComboPercent(), 0);
    EXPECT_FLOAT_EQ(Probe::increaseComboFactor(*player), 20);
    // Draining at combo 1 keeps the meter at 0 and reports it every frame (last with 0).
    for (int i = 0; i < 5; ++i) {
        percents.clear();
        Frame();
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 0);
        EXPECT_EQ(player->ComboPercent(), 0);
    }
    EXPECT_EQ(player->Combo(), 1);
}

TEST_F(DriftTest, RespawnResetsComboButKeepsFillRate) {
    SetYaw(200);
    vehicle->SetSpeed(65);
    Steer(1);
    player->SetComboPercent(99.9f);
    Frame(1, 0.2);
    ASSERT_EQ(player->Combo(), 2);
    int score = player->Score();
    player->ResetVariables();
    EXPECT_EQ(player->Combo(), 1);
    EXPECT_EQ(player->ComboPercent(), 0);
    EXPECT_EQ(player->Score(), score);
    EXPECT_FLOAT_EQ(Probe::increaseComboFactor(*player), 15) << "the fill rate survives a respawn";
    EXPECT_FLOAT_EQ(player->MaxSpeed(), player->DefaultMaxSpeed());
}

TEST_F(DriftTest, AirborneFreezesDriftUnlessItIsDisabled) {
    SetYaw(200);
    vehicle->SetSpeed(65);
    Steer(1);
    Probe::currentWheelSensitivity(*player) = 0.5f;
    int raised = 0;
    player->OnComboPercentChanged.Subscribe([&](float) { ++raised; });
    Frame(30);
    EXPECT_NEAR(Yaw(), 200, 1e-3) << "the body does not turn in the air";
    EXPECT_EQ(player->Score(), 0);
    EXPECT_EQ(raised, 0);
    // With drift disabled the step runs in the air too: the body straightens.
    player->DisableDriftAnimation(100);
    Snap();
    Frame();
    EXPECT_NEAR(Yaw(), 180, 1e-3);
    EXPECT_GT(raised, 0);
}

TEST_F(DriftTest, DisableIsLengthenedNeverShortened) {
    vehicle->SetSpeed(65);
    Steer(1);
    SetYaw(180);
    // Renewed every frame for a second: drift stays off, and the body stays straight.
    for (int i = 0; i < 60; ++i) {
        player->DisableDriftAnimation(0.25f);
        Frame();
        ASSERT_FALSE(Probe::driftEnable(*player));
        ASSERT_NEAR(Yaw(), 180, 1e-3);
    }
    Seconds(0.2);
    EXPECT_FALSE(Probe::driftEnable(*player));
    Seconds(0.1);
    EXPECT_TRUE(Probe::driftEnable(*player)) << "back on 0.25 s after the last renewal";
    EXPECT_EQ(Probe::driftEnableTimer(*player), 0);
    Frame(5);
    EXPECT_GT(Yaw(), 180) << "the drift turns the body again";

    // A long disable requested while a short one runs lasts its full length.
    player->DisableDriftAnimation(0.25f);
    player->DisableDriftAnimation(2048);
    Seconds(10, 0.1);
    EXPECT_FALSE(Probe::driftEnable(*player));
    EXPECT_NEAR(Probe::driftEnableTimer(*player), 2038, 0.2);
    // A shorter request does not cut it short.
    player->DisableDriftAnimation(0.25f);
    EXPECT_NEAR(Probe::driftEnableTimer(*player), 2038, 0.2);
}

// The hold tracking of the button and drag modes, played with a scripted finger on the real controls.
class DriftControlsTest : public DriftTest {
  protected:
    void Build(int storedMode) {
        engine::Settings::SetInt("controllerType", storedMode);
        auto* tpl = engine::Resources::Load<engine::Template>("templates/controls/ControlsCanvas");
        ASSERT_NE(tpl, nullptr);
        engine::Instantiate(*tpl->root());
        Frame();
    }
    engine::Vec2 Button(const char* name) const {
        engine::Transform* t = Controller::ControllerGameObject()->transform().Find(name);
        return t->gameObject()->GetComponent<engine::RectTransform>()->ScreenCenter();
    }
    // Back at startDriftSpeed within the last frame or two (the controls report a frame later).
    void ExpectJustReset() const {
        EXPECT_GE(Probe::driftSpeed(*player), 10);
        EXPECT_LE(Probe::driftSpeed(*player), 10 + 2 * 20 * kDt + 1e-4);
    }
    void Play(const engine::InputScript& s) {
        engine::Input::Play(s);
        while (engine::Input::ScriptRunning())
            Frame();
        Frame();
    }
};

TEST_F(DriftControlsTest, ButtonsKeepTheYawRateWhenSwitchingSidesAndResetItOnRelease) {
    Build(1);
    ASSERT_EQ(Controller::SelectedControllerType(), Mode::TapAndHold);
    vehicle->SetSpeed(65);
    Play(engine::InputScript().Press(Button("LeftButton")).Hold(120));
    EXPECT_TRUE(Probe::isHoldLeft(*player));
    EXPECT_FALSE(Probe::isHoldRight(*player));
    EXPECT_LT(Yaw(), 180) << "holding left drifts left";
    const float rate = Probe::driftSpeed(*player);
    EXPECT_GT(rate, 30);
    // Straight from left to right: no frame without a held side, so the rate carries on.
    Play(engine::InputScript().Release().And().Press(Button("RightButton"), 1).Hold(3));
    EXPECT_TRUE(Probe::isHoldRight(*player));
    EXPECT_FALSE(Probe::isHoldLeft(*player));
    EXPECT_GT(Probe::driftSpeed(*player), rate);
    // Letting go drops it back to startDriftSpeed.
    Play(engine::InputScript().Release(1));
    EXPECT_FALSE(Probe::isHoldRight(*player));
    ExpectJustReset();
}

TEST_F(DriftControlsTest, DragModeHoldsBothSidesWhileTheFingerIsDown) {
    Build(2);
    ASSERT_EQ(Controller::SelectedControllerType(), Mode::Swap);
    vehicle->SetSpeed(65);
    const engine::Vec2 mid = engine::Screen::size() * 0.5f;
    Play(engine::InputScript().Press(mid).DragTo(mid + engine::Vec2(200, 0), 10).Hold(60));
    EXPECT_TRUE(Probe::isHoldLeft(*player));
    EXPECT_TRUE(Probe::isHoldRight(*player));
    EXPECT_GT(Yaw(), 180) << "dragging right drifts right";
    EXPECT_GT(Probe::driftSpeed(*player), 20);
    Play(engine::InputScript().Release());
    EXPECT_FALSE(Probe::isHoldLeft(*player));
    EXPECT_FALSE(Probe::isHoldRight(*player));
    ExpectJustReset();
}

}  // namespace
}  // namespace playertest
