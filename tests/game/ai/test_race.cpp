// AI race and traffic rules on the test loop: the rubber band by checkpoints, lost cars sent back to the
// player's last checkpoint, the ambulance and traffic-removal rules, the armed chaser at the score pads,
// and the player's race rank as it passes and is passed.
#include "AIFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/IMachineGun.h"
#include "game/vehicle/PlayerController.h"

namespace aitest {
namespace {

using engine::Vec3;

// ---------------------------------------------------------------- the rubber band

struct BandCase {
    const char* name;
    int player, car;   // checkpoints passed last
    float speedShare;  // the car's current speed as a share of its base speed
    bool chaser;
    float expected;  // new maximum as a share of the base speed; 0: left as it was
};

class RubberBand : public AIFixture, public ::testing::WithParamInterface<BandCase> {};

TEST_P(RubberBand, SpeedFollowsTheCheckpointsAheadOfThePlayer) {
    const BandCase& c = GetParam();
    AIController& ai = Car("RacerA");
    ai.ambulance = c.chaser;
    const float base = ai.speed;
    Level().OnPlayerEnterCheckPoint(Check(c.player));
    Driver(ai).speed = c.speedShare * base;
    Driver(ai).SetSpeedMax(99);
    ai.OnEnteringCheckPoint(Check(c.car));
    float expected = c.expected > 0 ? c.expected * base : 99.0f;
    EXPECT_NEAR(Driver(ai).GetMaxSpeed(), expected, 1e-4f);
    EXPECT_EQ(ai.LastCheckPoint(), Check(c.car));
}

INSTANTIATE_TEST_SUITE_P(Table, RubberBand,
                         ::testing::Values(BandCase{"OneAheadBaseSpeed", 3, 4, 1.0f, false, 1.0f},
                                           BandCase{"TwoAheadStillFastSlowsTo08", 3, 5, 0.9f, false, 0.8f},
                                           BandCase{"TwoAheadAlreadySlowIsLeft", 3, 5, 0.7f, false, 0},
                                           BandCase{"ChaserTwoAheadCrawlsAt01", 3, 5, 0.5f, true, 0.1f},
                                           BandCase{"LevelWithThePlayer12", 3, 3, 1.0f, false, 1.2f},
                                           BandCase{"TwoBehind12", 5, 3, 1.0f, false, 1.2f},
                                           BandCase{"ThreeBehind125", 6, 3, 1.0f, false, 1.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIFixture, RepeatedEarlierAndFirstCheckpointsChangeNothing) {
    AIController& ai = Car("RacerA");
    Level().OnPlayerEnterCheckPoint(Check(2));
    ai.OnEnteringCheckPoint(Check(0));
    EXPECT_EQ(ai.LastCheckPoint(), nullptr) << "index 0 is never recorded";
    ai.OnEnteringCheckPoint(Check(3));
    ai.OnEnteringCheckPoint(Check(4));
    float distance = ai.lastDistance;
    EXPECT_NEAR(distance,
                engine::math::Distance(Check(3)->transform()->position(), Check(4)->transform()->position()),
                1e-3f);
    Driver(ai).SetSpeedMax(99);
    ai.OnEnteringCheckPoint(Check(4));
    ai.OnEnteringCheckPoint(Check(2));
    EXPECT_EQ(Driver(ai).GetMaxSpeed(), 99.0f);
    EXPECT_EQ(ai.LastCheckPoint(), Check(4));
    EXPECT_EQ(ai.lastDistance, distance);
}

// ---------------------------------------------------------------- lost cars

TEST_F(AIFixture, AFallenCarIsPutBackAtThePlayersLastCheckpointAimingAlongItsRoute) {
    PlayerThrough(1);
    PlayerThrough(2);
    PlayerAside();  // a place where the player car stands is not free
    AIController& ai = Car("RacerA");
    ai.Activate(true);
    Seconds(1);
    ai.transform()->SetPosition(Vec3(300, -3, 300));  // off the road, into the water
    Seconds(0.25);
    EXPECT_TRUE(ai.Resetting());
    EXPECT_FALSE(Driving(ai)) << "the driver is off while the car waits";
    Seconds(0.5);
    Vec3 p = Check(2)->transform()->position();
    EXPECT_FALSE(ai.Resetting());
    EXPECT_TRUE(Driving(ai));
    EXPECT_LT(engine::math::Distance(At(ai), p), 2.0f) << "at the player's last checkpoint";
    CarDriverAI& follower = Follower(ai);
    // The waypoint after the closest one to the checkpoint, and the car faces it.
    int closest = 0;
    for (int i = 0; i < static_cast<int>(follower.wayPoints.size()); ++i) {
        if (engine::math::Distance(p, follower.wayPoints[i]->position()) <
            engine::math::Distance(p, follower.wayPoints[closest]->position()))
            closest = i;
    }
    EXPECT_EQ(follower.count, closest + 1);
    Vec3 to = follower.targetPosition - At(ai);
    EXPECT_GT(glm::dot(engine::math::Normalized(Vec3(to.x, 0, to.z)), ai.transform()->forward()), 0.9f);
}

TEST_F(AIFixture, ACrawlingCarIsSentBackAfterThreeSecondsButNotTheChaser) {
    PlayerThrough(3);
    PlayerAside();
    for (bool chaser : {false, true}) {
        AIController& ai = Car(chaser ? "RacerB" : "RacerA");
        ai.ambulance = chaser;
        ai.Activate(true);
        Follower(ai).stopped = true;  // the car is held where it stands
        Driver(ai).SetInputs(0, 0);
        Driver(ai).speed = 0;
        Seconds(3.3);
        EXPECT_GT(engine::math::Distance(At(ai), Check(3)->transform()->position()), 20.0f);
        Seconds(0.5);
        float d = engine::math::Distance(At(ai), Check(3)->transform()->position());
        if (chaser) {
            EXPECT_GT(d, 20.0f) << "the armed chaser is never sent back for crawling";
        } else {
            EXPECT_LT(d, 2.0f) << "sent back 0.5 s after three seconds of crawling";
        }
    }
}

TEST_F(AIFixture, BeforeAnyPlayerCheckpointACarGoesBackToThePlayersStartAndAimsAtItsLastWaypoint) {
    AIController& ai = Car("RacerA");
    ai.Activate(true);
    Vec3 start = Level().lastCheckPointPosition();
    PlayerAside();  // the player and the parked traffic car have left the start place
    Car("Traffic").transform()->SetPosition(Vec3(45, 0.1f, 100));
    Seconds(0.5);
    ai.transform()->SetPosition(Vec3(300, -3, 300));
    Seconds(1);
    EXPECT_LT(engine::math::Distance(At(ai), start), 2.0f);
    // The loop's route ends where it starts: the closest waypoint is the last, which the car then aims at.
    CarDriverAI& follower = Follower(ai);
    EXPECT_EQ(follower.count, static_cast<int>(follower.wayPoints.size()) - 1);
    EXPECT_EQ(follower.targetPosition, follower.wayPoints.back()->position());
}

TEST_F(AIFixture, NoCarIsSentBackOnceThePlayerIsOnTheScorePads) {
    PlayerThrough(1);
    AIController& ai = Car("RacerA");
    ai.Activate(true);
    Seconds(0.5);
    ai.transform()->SetPosition(Vec3(300, -3, 300));
    Frames(2);  // the fall is seen and a respawn scheduled
    ASSERT_TRUE(ai.Resetting());
    Level().currentState = State::OnScorePad;
    Seconds(2);
    EXPECT_GT(engine::math::Distance(At(ai), Check(1)->transform()->position()), 100.0f);
}

// ---------------------------------------------------------------- the armed chaser

class FakeGun : public engine::Behaviour, public Wrenfold::Brimstack::IMachineGun {
  public:
    void SetNeverActive() override { neverActive = true; }
    void DeActivate() override { ++deactivated; }
    bool neverActive = false;
    int deactivated = 0;
};

TEST_F(AIFixture, TheArmedChaserStopsAndDisarmsOnTheScorePads) {
    AIController& ai = Car("RacerB");
    ai.ambulance = true;
    auto* gun = engine::CreateObject("Gun", ai.transform())->AddComponent<FakeGun>();
    ai.Activate(true);
    Level().currentState = State::Over;  // the player on the final ramp: the chaser drives on
    Seconds(1);
    EXPECT_TRUE(Driving(ai));
    EXPECT_FALSE(gun->neverActive);
    Level().currentState = State::OnScorePad;
    Frames(1);
    EXPECT_FALSE(Driving(ai));
    EXPECT_TRUE(gun->neverActive);
    EXPECT_GE(gun->deactivated, 1);
}

// ---------------------------------------------------------------- contacts with the player

// The player car stands right in front of a driving car, which runs into it.
void StandInTheWay(Wrenfold::Brimstack::PlayerController& player, AIController& ai) {
    Vec3 p = ai.transform()->position() + ai.transform()->forward() * 8.0f;
    player.transform()->SetPositionAndRotation(Vec3(p.x, 0.5f, p.z), ai.transform()->rotation());
    player.CarBody()->SetVelocity(Vec3(0.0f));
}

TEST_F(AIFixture, AnAmbulanceThePlayerHitsIsOutForGoodOtherTrafficDrivesOn) {
    for (const char* name : {"Ambulance", "Traffic"}) {
        AIController& ai = Car(name);
        ai.Activate(true);
        Seconds(1);
        StandInTheWay(Player(), ai);
        ASSERT_TRUE(RunUntil([&] { return ai.Collided(); }, 2)) << name;
        Seconds(3);
        if (std::string(name) == "Ambulance") {
            EXPECT_FALSE(Driving(ai));
            EXPECT_FALSE(ai.enabled()) << "its controller too";
        } else {
            EXPECT_TRUE(Driving(ai));
            EXPECT_TRUE(ai.enabled());
        }
        EXPECT_FALSE(recorders_->haptics.Vibrations().empty());
        Player().transform()->SetPosition(Vec3(-60, 0.5f, 40));  // out of the way of the next one
    }
}

struct RemovalCase {
    const char* name;
    double respawnAfter;  // seconds after the hit
    bool removed;
};

class TrafficRemoval : public AIFixture, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(TrafficRemoval, AHitTrafficCarGoesWhenThePlayerRespawnsWithinHalfASecond) {
    AIController& ai = Car("Traffic");
    engine::Ref<engine::GameObject> car(ai.gameObject());
    ai.Activate(true);
    Seconds(1);
    StandInTheWay(Player(), ai);
    ASSERT_TRUE(RunUntil([&] { return ai.Collided(); }, 2));
    Seconds(GetParam().respawnAfter);
    Level().RespawnPlayer(false);
    Frames(1);
    EXPECT_EQ(!car, GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Table, TrafficRemoval,
                         ::testing::Values(RemovalCase{"At01s", 0.1, true}, RemovalCase{"At08s", 0.8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIFixture, AParkedCarStaysWhereItIsPutEvenOnAHill) {
    // A 10 degree slope beside the loop, and a parked traffic car made on it.
    engine::GameObject& hill = *engine::CreateObject("Hill");
    hill.transform().SetPositionAndRotation(Vec3(45, -0.5f, 40), engine::math::Euler(Vec3(10, 0, 0)));
    hill.AddComponent<engine::BoxCollider>()->SetSize(Vec3(20, 1, 30));
    Frames(2);
    engine::GameObject* car = engine::Instantiate(*ContentTemplate("templates/cars/ai/TrafficCar"),
                                                  Vec3(45, 0.05f, 40), engine::math::Euler(Vec3(10, 0, 0)));
    Frames(2);
    const Vec3 parked = car->transform().position();
    Seconds(3);
    EXPECT_LT(engine::math::Distance(car->transform().position(), parked), 0.2f) << "it did not slide down";
    // Its driver's first push wakes it.
    AIController& ai = *car->GetComponent<AIController>();
    Follower(ai).SetWayPoints(Follower(Car("Traffic")).wayPoints);
    ai.Activate(true);
    Seconds(1);
    EXPECT_GT(engine::math::Distance(car->transform().position(), parked), 3.0f);
}

TEST_F(AIFixture, AnOncomingCarThatScrapedARailGoesOnlyAfterThePlayerHasMetIt) {
    // The ambulance waits facing the player, far ahead of it: a rail contact before the player came near
    // leaves it on the road.
    AIController& ai = Car("Ambulance");
    engine::Ref<engine::GameObject> car(ai.gameObject());
    const engine::Quat facing = ai.transform()->rotation() * engine::math::Euler(Vec3(0, 180, 0));
    Player().transform()->SetPositionAndRotation(Vec3(-60, 0.5f, 40), facing);
    Frames(2);
    ASSERT_GT(engine::math::Angle(ai.transform()->forward(), Player().transform()->forward()), 160.0f);
    ASSERT_GT(engine::math::Distance(At(ai), Player().transform()->position()), 50.0f);
    engine::GameObject& rail = *engine::CreateObject("Rail");
    rail.SetLayer(8);
    engine::Collision scrape;
    scrape.gameObject = &rail;
    ai.OnCollisionEnter(scrape);
    ASSERT_TRUE(ai.Collided());
    Frames(3);
    EXPECT_TRUE(car) << "not met yet: it stays";
    Seconds(2);  // the scrape's latch runs out
    // The player drives by (within 50 m, heading the other way) and on; a crash then removes it once
    // the player is 50 m off.
    Vec3 by = At(ai) + ai.transform()->forward() * 20.0f;
    Player().transform()->SetPositionAndRotation(Vec3(by.x, 0.5f, by.z), facing);
    Frames(2);
    Player().transform()->SetPosition(Vec3(by.x, 0.5f, by.z) - Player().transform()->forward() * 60.0f);
    Frames(2);
    ASSERT_TRUE(car) << "met, but not crashed";
    ai.OnCollisionEnter(scrape);
    Frames(2);
    EXPECT_FALSE(car) << "met and crashed: it goes";
}

// ---------------------------------------------------------------- the race rank

TEST_F(AIFixture, TheRankDropsWhenThePlayerPassesAndRisesWhenItIsPassed) {
    std::vector<int> ranks;
    Player().OnRankChanged.Subscribe([&](int r) {
        if (ranks.empty() || ranks.back() != r)
            ranks.push_back(r);
    });
    Car("RacerA").Activate(true);
    Car("RacerB").Activate(true);
    Seconds(6);  // the rivals pass the first checkpoints; the player stays at the start
    ASSERT_FALSE(ranks.empty());
    EXPECT_EQ(ranks.back(), 3);
    // The player passes both on the left, checkpoint by checkpoint, and waits beside the road.
    for (int i = 1; i <= 7; ++i)
        PlayerThrough(i);
    Player().transform()->SetPosition(Player().transform()->position() +
                                      Player().transform()->right() * -4.5f);
    Frames(2);
    EXPECT_EQ(ranks.back(), 1);
    ASSERT_TRUE(RunUntil([&] { return ranks.back() == 3; }, 20)) << "both rivals come by";
    EXPECT_EQ(ranks, (std::vector<int>{3, 1, 2, 3}));
}

}  // namespace
}  // namespace aitest
