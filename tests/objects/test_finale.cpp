// The whole finale on a short test road (tests/data/levels/Finale.road.json, built into
// content/scenes/test/Finale): the real car drives itself over the final ramp into the score pads, or,
// in a police level, along the plane's path into the plane.
#include "../scenario/LevelFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/CarDriver.h"
#include "game/environment/FinalRamp.h"
#include "game/environment/ScorePad.h"

#include <algorithm>

namespace Wrenfold::Brimstack::Environment {
struct FinalRampProbe {
    static bool reducingVel(const FinalRamp& r) { return r.reducingVel; }
    static bool isPathCompleted(const FinalRamp& r) { return r.isPathCompleted; }
    static float ratio(const FinalRamp& r) { return r.ratio; }
    static engine::GameObject* plane(const FinalRamp& r) { return r.plane.get(); }
};
}  // namespace Wrenfold::Brimstack::Environment

using namespace engine;
using Wrenfold::Brimstack::Environment::FinalRamp;
using Probe = Wrenfold::Brimstack::Environment::FinalRampProbe;
using Wrenfold::Brimstack::Environment::ScorePad;

namespace {

class Finale : public LevelFixture {
  protected:
    // Loads the road under a catalogue name (which says the kind of level), starts driving, and
    // counts wins.
    void Play(const std::string& asLevel) {
        Load("test/Finale", asLevel);
        Level().OnPlayerWin.Subscribe([this] { ++wins; });
        Level().currentState = State::Playing;  // what the controls do at the first touch
        states.push_back(State::Playing);
    }
    // Runs until the level is Stopped (or the time runs out), noting each new state and the score
    // at the moment the level was completed.
    bool RunToTheEnd(double seconds) {
        return RunUntil(
            [&] {
                State s = Level().currentState;
                if (s != states.back()) {
                    states.push_back(s);
                    if (s == State::Over)
                        scoreAtRamp = Level().Score();
                }
                return s == State::Stopped;
            },
            seconds);
    }
    FinalRamp& Ramp() { return *FindObjectsOfType<FinalRamp>().front(); }
    Collider& CarCollider() { return *Player().gameObject()->GetComponentInChildren<BoxCollider>(); }

    std::vector<State> states;
    int wins = 0;
    int scoreAtRamp = -1;
};

using WonState = Wrenfold::Brimstack::Manager::LevelManager::State;
const std::vector<WonState> kWon = {WonState::Playing, WonState::Over, WonState::OnScorePad,
                                    WonState::Stopped};

TEST_F(Finale, OrdinaryLevelScoresByTheHighestPadTouchedAndWinsOnce) {
    Play("Level_1");
    Level().SetScore(3);
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Over; }, 30));
    states.push_back(State::Over);
    EXPECT_TRUE(Probe::reducingVel(Ramp())) << "the braking force holds the car down";
    // Entering the ramp again with another collider changes nothing.
    Ramp().OnTriggerEnter(CarCollider());
    ASSERT_TRUE(RunToTheEnd(30));
    EXPECT_EQ(states, kWon);
    EXPECT_EQ(wins, 1);
    int best = 0;
    for (ScorePad* pad : FindObjectsOfType<ScorePad>(true)) {
        if (pad->playerController)
            best = std::max(best, pad->score);
    }
    EXPECT_GT(best, 3) << "the car reached the pads";
    EXPECT_EQ(Level().Score(), best) << "the highest pad touched sets the score";
    EXPECT_TRUE(Player().WheelVehicle()->handbrake);
}

TEST_F(Finale, TheBrakingForceFollowsTheSidewaysSpeedAtTheRamp) {
    Play("Level_1");
    Frames(2);
    struct Case {
        float vx, ratio, vxAfter;
    };
    Rigidbody& body = *Player().CarBody();
    for (const Case& c :
         {Case{30, 38000, 19}, Case{22, 22 * 20000, 22}, Case{10, 20000, 10}, Case{-10, 20000, -10}}) {
        SCOPED_TRACE(c.vx);
        body.SetVelocity(Vec3(c.vx, 0, 15));
        Ramp().CalculateRatio();
        EXPECT_FLOAT_EQ(Probe::ratio(Ramp()), c.ratio);
        EXPECT_FLOAT_EQ(body.velocity().x, c.vxAfter);
    }
}

// A pad beyond the score bound (bad content the checker refuses) awards the bound, with a warning.
TEST_F(Finale, APadBeyondTheScoreBoundAwardsTheBound) {
    Play("Level_1");
    Frames(2);
    ScorePad& pad = *FindObjectsOfType<ScorePad>(true).front();
    pad.score = 2'000'000'000;
    LogCapture log;
    pad.MultiplyScore();
    EXPECT_EQ(Level().Score(), ScorePad::MaxScore);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "outside 0 .. 100000"));
}

TEST_F(Finale, AScoreAboveEveryPadIsKept) {
    Play("Level_1");
    Level().SetScore(10000);
    ASSERT_TRUE(RunToTheEnd(40));
    EXPECT_EQ(states, kWon);
    EXPECT_EQ(Level().Score(), 10000);
}

TEST_F(Finale, ARivalReachingTheRampLosesItsDriverButClearsTheRamp) {
    // A race car that reaches the ramp first must not stall on it and block it for the player behind.
    Load("test/Finale", "Level_2");
    Frames(2);
    Transform& ramp = *Ramp().transform();
    Vec3 foot = ramp.position() - ramp.forward() * (0.5f * ramp.lossyScale().z);
    auto* t = Resources::Load<Template>("templates/cars/ai/RaceCar");
    ASSERT_NE(t, nullptr);
    GameObject* rival = Instantiate(*t->root(), Vec3(foot.x - 3, 0.3f, foot.z - 1.5f), math::Identity());
    // The race cars' layer, as a level with race cars marks it.
    Level().aiRaceCar = rival->GetComponentInChildren<Collider>()->gameObject();
    CarDriver& driver = *rival->GetComponent<CarDriver>();
    driver.SetEnabled(true);
    Rigidbody& body = *rival->GetComponent<Rigidbody>();
    body.SetVelocity(Vec3(0, 0, 16));  // about an AI race car's speed
    Frames(180);
    EXPECT_FALSE(driver.enabled()) << "the ramp took its driver";
    EXPECT_GT(rival->transform().position().z, foot.z + ramp.lossyScale().z + 5)
        << "over the lip, on the landing area";
}

TEST_F(Finale, BonusLevelTriplesTheScoreAtTheRampAndShowsNoPads) {
    Play("Level_4");
    Level().SetScore(7);
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Over; }, 30));
    EXPECT_EQ(Level().Score(), 21);
    Frames(240);  // through the activator and over where the pads would be
    for (ScorePad* pad : FindObjectsOfType<ScorePad>(true))
        EXPECT_FALSE(pad->gameObject()->activeInHierarchy());
    EXPECT_EQ(Level().Score(), 21);
}

TEST_F(Finale, PoliceLevelEndsThroughThePlaneWith500) {
    Play("Level_7");
    Frames(1);
    for (ScorePad* pad : FindObjectsOfType<ScorePad>(true))
        EXPECT_FALSE(pad->gameObject()->activeInHierarchy()) << "hidden from the start";
    ASSERT_NE(Probe::plane(Ramp()), nullptr);
    EXPECT_FALSE(Probe::plane(Ramp())->activeSelf()) << "the plane waits hidden";
    Level().SetScore(7);
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Over; }, 30));
    states.push_back(State::Over);
    EXPECT_TRUE(Probe::plane(Ramp())->activeSelf());
    EXPECT_FALSE(Probe::reducingVel(Ramp())) << "no braking in the plane finale";
    EXPECT_TRUE(Player().CarBody()->isKinematic()) << "carried along the path";
    // The 6 s path, then 3 s in the plane before the state moves on.
    Frames(60 * 5);
    EXPECT_FALSE(Probe::isPathCompleted(Ramp()));
    ASSERT_TRUE(RunUntil([&] { return Probe::isPathCompleted(Ramp()); }, 2));
    EXPECT_EQ(Level().currentState, State::Over);
    const Transform* darb = Player().transform()->parent();
    ASSERT_NE(darb, nullptr);
    EXPECT_EQ(darb->gameObject()->name(), "Darb") << "the car sits in the plane";
    Frames(60 * 2);
    EXPECT_EQ(Level().currentState, State::Over);
    ASSERT_TRUE(RunUntil([&] { return Level().currentState != State::Over; }, 1.1));
    EXPECT_EQ(Level().currentState, State::OnScorePad) << "3 s after the car sat in the plane";
    states.push_back(State::OnScorePad);
    ASSERT_TRUE(RunToTheEnd(5));
    EXPECT_EQ(states, kWon);
    EXPECT_EQ(Level().Score(), 500);
    EXPECT_EQ(wins, 1);
}

}  // namespace
