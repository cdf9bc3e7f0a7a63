// The whole finale on a short test road (tests/data/levels/Finale.road.json, built into
// content/scenes/test/Finale): the real car drives itself over the final ramp into the score pads, or,
// in a police level, along the plane's path into the plane.
#include "tests/scenario/LevelFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/CarDriver.h"
#include "game/environment/FinalRamp.h"
#include "game/environment/ScorePad.h"
#include "tests/game/objects/FinalRampProbe.h"

#include <algorithm>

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

TEST(FinalRampBrake, TakesOffOnlyTheSpeedAboveItsFloorAndNeverAddsAny) {
    struct Case {
        float speed, rate, dt;
    };
    for (const Case& c :
         {Case{30, 0.2f, 0.02f}, Case{8.5f, 0.2f, 0.02f}, Case{30, 500, 0.02f}, Case{30, 0.2f, 100},
          Case{8, 0.2f, 0.02f}, Case{3, 0.2f, 0.02f}, Case{-20, 0.2f, 0.02f}, Case{30, 0, 0.02f},
          Case{30, -1, 0.02f}, Case{30, 0.2f, 0}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " m/s, rate " << c.rate << ", dt " << c.dt);
        float cut = FinalRamp::BrakeStep(c.speed, c.rate, c.dt);
        EXPECT_GE(cut, 0) << "a brake never pushes";
        EXPECT_LE(cut, std::max(c.speed - 8, 0.0f)) << "never below the floor, never backwards";
    }
    EXPECT_NEAR(FinalRamp::BrakeStep(30, 0.2f, 0.02f), 22 * 0.2f * 0.02f, 1e-5f);
}

// The finale with the ramp facing each way: the car is put at the ramp's foot moving straight at it.
// Whichever way the ramp faces the brake slows the car along the ramp only, never speeds it up and never
// pushes it sideways, and a faster car goes further: it lands on a higher pad.
TEST_F(Finale, TheBrakeFollowsTheRampWhicheverWayItFacesAndTheFasterCarLandsHigher) {
    struct Run {
        int score;
        float entry, fastest, sideways;
    };
    auto run = [&](const std::string& road, float speed) {
        rt.SetActiveScene(std::make_unique<engine::Scene>("empty"));
        Frames(1);
        Load(road, "Level_1");
        Level().currentState = State::Playing;
        Frames(2);
        Transform& ramp = *Ramp().transform();
        Vec3 along = ramp.forward();
        along.y = 0;
        along = math::Normalized(along);
        Vec3 foot = ramp.position() - along * (0.5f * ramp.lossyScale().z + 4);
        Player().transform()->SetPositionAndRotation(foot + Vec3(0, 0.4f, 0),
                                                     glm::quatLookAt(-along, Vec3(0, 1, 0)));
        Frames(1);
        Rigidbody& body = *Player().CarBody();
        body.SetVelocity(along * speed);
        Level().SetScore(0);
        Run r{0, -1, 0, 0};
        bool stopped = RunUntil(
            [&] {
                Vec3 v = body.velocity();
                float a = glm::dot(v, along);
                Vec3 side = v - along * a;
                side.y = 0;
                if (r.entry < 0 && Level().currentState == State::Over)
                    r.entry = a;
                if (r.entry >= 0 && Level().currentState == State::Over) {
                    r.fastest = std::max(r.fastest, a);
                    r.sideways = std::max(r.sideways, math::Magnitude(side));
                }
                return Level().currentState == State::Stopped;
            },
            30);
        EXPECT_TRUE(stopped) << road << " at " << speed << " m/s: the level ends on the pads";
        r.score = Level().Score();
        return r;
    };
    for (const char* road : {"test/Finale", "test/FinaleEast", "test/FinaleWest"}) {
        SCOPED_TRACE(road);
        Run slow = run(road, 16), fast = run(road, 30);
        for (const Run& r : {slow, fast}) {
            EXPECT_GT(r.entry, 0) << "reached the ramp";
            EXPECT_LE(r.fastest, r.entry + 0.1f) << "never sped up along the ramp";
            EXPECT_LT(r.sideways, 1.0f) << "never pushed sideways";
        }
        EXPECT_GT(slow.score, 0) << "the slow car reaches the pads";
        EXPECT_GT(fast.score, slow.score) << "the faster car lands on a higher pad";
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

namespace {

// Wherever a car ends up off the course, and whatever the level's state, the car comes back or the
// level ends: a bonus level burns no fuel, so running dry never ends it, and after the final ramp
// nothing respawns the car.
TEST_F(Finale, ACarOffTheCourseIsBroughtBackOrTheLevelEnds) {
    struct Case {
        const char* level;
        bool pastTheRamp;  // put off the course after the final ramp, or while driving
        float height;      // where it is put: on the water beside the course, or below the kill height
        State expected;
        bool platform = false;  // on a long platform beside the road instead, on which it drives on
    };
    for (const Case& c :
         {Case{"Level_4", false, -3, State::Playing}, Case{"Level_4", false, -40, State::Playing},
          Case{"Level_1", true, -3, State::Stopped}, Case{"Level_4", true, -3, State::Stopped},
          Case{"Level_1", true, -40, State::Stopped}, Case{"Level_4", false, 0.6f, State::Playing, true}}) {
        SCOPED_TRACE(testing::Message() << c.level << (c.pastTheRamp ? " past the ramp" : " driving")
                                        << (c.platform ? " on a platform" : " at y ") << c.height);
        rt.SetActiveScene(std::make_unique<engine::Scene>("empty"));
        Frames(1);
        states.clear();
        Play(c.level);
        int respawns = 0;
        Level().OnRespawn.Subscribe([&] { ++respawns; });
        if (c.platform) {
            Vec3 start = Player().transform()->position();
            GameObject* o = CreateObject("Platform");
            o->transform().SetPosition(Vec3(start.x - 160, -0.5f, start.z + 300));
            o->AddComponent<BoxCollider>()->SetSize(Vec3(200, 1, 640));
        }
        Frames(60);
        if (c.pastTheRamp) {
            ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Over; }, 30));
        }
        Vec3 p = Player().transform()->position();
        Player().transform()->SetPosition(Vec3(p.x + (c.platform ? -160.0f : 40.0f), c.height, p.z));
        Player().CarBody()->SetVelocity(c.platform ? Player().transform()->forward() * 15.0f : Vec3(0.0f));
        bool done = RunUntil(
            [&] { return c.expected == State::Playing ? respawns > 0 : Level().currentState == c.expected; },
            10);
        EXPECT_TRUE(done) << "state " << static_cast<int>(Level().currentState) << ", " << respawns
                          << " respawns";
        if (c.expected == State::Playing) {
            EXPECT_EQ(Level().currentState, State::Playing);
            EXPECT_GT(Player().transform()->position().y, -1) << "back on the road";
        }
    }
}

}  // namespace
