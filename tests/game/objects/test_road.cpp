// Boost pads, jump ramps, mud and the activation and spawn triggers on the test road, with stand-ins
// for the AI cars, the HUD and the set pieces a trigger switches.
#include "RoadFixture.h"

#include "game/manager/AIManager.h"
#include "game/manager/Activator.h"
#include "game/objects/BoostPad.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Mud.h"
#include "game/objects/Ramp.h"

using namespace engine;
using Wrenfold::Brimstack::JerryCan;
using Wrenfold::Brimstack::Core::Activator;
using Wrenfold::Brimstack::Core::IActivatable;
using Wrenfold::Brimstack::Manager::AIManager;
using Wrenfold::Brimstack::Objects::Mud;
using Wrenfold::Brimstack::Objects::Ramp;

namespace roadtest {
namespace {

// A set piece an activation trigger switches: records every call.
class FakePiece : public Behaviour, public IActivatable {
  public:
    // Keeps the argument of each call, so that one call with false, {false}, can be told from no
    // call at all, {}.
    void Activate(bool active) override { calls.push_back(active); }
    std::vector<bool> calls;
};

class RoadObjects : public RoadFixture {
  protected:
    // A collider on a layer of its own, standing for a traffic car.
    Collider& TrafficCar() {
        GameObject* o = CreateObject("Traffic");
        o->SetLayer(0);
        return *o->AddComponent<BoxCollider>();
    }
    // The trigger handlers take a collider and not an object, so a box found on the car or its
    // children stands for the whole car touching.
    Collider& BodyOf(FakeAI& ai) { return *ai.gameObject()->GetComponentInChildren<BoxCollider>(); }
};

TEST_F(RoadObjects, EachBoostPadLocksItselfForASecondAndBoostsRaceCarsEveryTime) {
    BoostPad* first = Drop("templates/objects/BoostPad", {0, 0, 300})->GetComponent<BoostPad>();
    BoostPad* second = Drop("templates/objects/BoostPad", {0, 0, 320})->GetComponent<BoostPad>();
    FakeAI& ai = MakeAICar({30, 0, 0});
    const float limit = Player().maxSpeed;
    first->OnTriggerEnter(TrafficCar());
    EXPECT_FALSE(first->isBoosting) << "a traffic car neither boosts nor locks the pad";
    first->OnTriggerEnter(BodyOf(ai));
    first->OnTriggerEnter(BodyOf(ai));
    // Two touches in a row give two entries, and the pad stays unlocked after them, so a race car
    // cannot use up the boost the player is about to get.
    EXPECT_EQ(ai.boosts, (std::vector<float>{first->boost, first->boost})) << "no lockout for race cars";
    EXPECT_FALSE(first->isBoosting);
    EXPECT_TRUE(recorders_->haptics.Vibrations().empty());

    first->OnTriggerEnter(CarCollider());
    EXPECT_FLOAT_EQ(Player().maxSpeed, limit * (1 + first->boost));
    first->OnTriggerEnter(CarCollider());  // another of the car's colliders
    EXPECT_FLOAT_EQ(Player().maxSpeed, limit * (1 + first->boost)) << "one boost per pad and second";
    second->OnTriggerEnter(CarCollider());
    // Boosts multiply and do not replace each other: with 0.5 on both pads the limit would be 1.5
    // x 1.5 = 2.25 times the first one.
    EXPECT_FLOAT_EQ(Player().maxSpeed, limit * (1 + first->boost) * (1 + second->boost)) << "its own lockout";
    // Three touches but only two boosts: the touch that the lock turned away still gave its pulse.
    EXPECT_EQ(recorders_->haptics.Vibrations().size(), 3u) << "every player touch pulses";
    // 65 frames are about 1.08 s, just past the one-second lock.
    Frames(65);
    EXPECT_FALSE(first->isBoosting) << "ready again after a second";
    EXPECT_FALSE(second->isBoosting);
}

TEST_F(RoadObjects, ARampArmsTheLandingCheckAndKnocksRaceCarsOutLater) {
    GameObject* rampObject = Drop("templates/objects/Ramp", {0, 0, 60});
    rampObject->transform().SetLocalScale({14, 1, 20});
    Ramp* ramp = rampObject->GetComponent<Ramp>();
    FakeAI& ai = MakeAICar({30, 0, 0});
    EXPECT_FALSE(Player().checkForGround);
    ramp->OnTriggerEnter(CarCollider());
    ramp->OnTriggerEnter(BodyOf(ai));
    EXPECT_FLOAT_EQ(ramp->enterSpeed, Player().WheelVehicle()->Speed());
    // Both cars entered in the same frame, so one frame count serves both delays. After 27 frames,
    // 0.45 s have passed; 5 more make 0.53 s, past the landing check's half second; 32 more make
    // 1.07 s, past the knock-out's full second.
    Frames(27);
    EXPECT_FALSE(Player().checkForGround) << "armed only half a second after entry";
    Frames(5);
    EXPECT_TRUE(Player().checkForGround);
    EXPECT_TRUE(ai.knockOuts.empty());
    Frames(32);
    EXPECT_EQ(ai.knockOuts, std::vector<float>{ramp->time}) << "a second after entry, for `time` seconds";
}

TEST_F(RoadObjects, MudSlowsAndBurnsWhileInsideAndLeavingGivesTheCarsOwnValuesBack) {
    FakeHud& hud = InstallHud();
    Mud* mud = Drop("templates/objects/Mud", {0, 0, 300})->GetComponent<Mud>();
    Player().maxSpeed = 62;
    Player().burnRate = 1;
    Player().CarBody()->SetVelocity({0, 0, 10});
    mud->OnTriggerEnter(CarCollider());
    // Mud leaves 0.6 of the speed limit and of the car's present speed: 62 x 0.6 = 37.2 here and
    // 10 x 0.6 = 6 below.
    EXPECT_FLOAT_EQ(Player().maxSpeed, 37.2f);
    EXPECT_FLOAT_EQ(Player().burnRate, 1.7f);
    EXPECT_FLOAT_EQ(Player().CarBody()->velocity().z, 6);
    EXPECT_TRUE(Level().onMud);
    mud->OnTriggerEnter(CarCollider());
    EXPECT_FLOAT_EQ(Player().maxSpeed, 37.2f) << "once per two seconds";
    // 125 frames are about 2.08 s, just past the two seconds in which further touches are ignored.
    Frames(125);
    // Still inside after 2 s, another of the car's colliders touches: a second slowdown on top.
    mud->OnTriggerEnter(CarCollider());
    EXPECT_FLOAT_EQ(Player().maxSpeed, 37.2f * 0.6f);
    mud->OnTriggerExit(TrafficCar());
    EXPECT_TRUE(Level().onMud) << "only the player car's colliders count";
    mud->OnTriggerExit(CarCollider());
    // Two slowdowns had brought the limit to 22.32, yet one exit gives back all of it. The values
    // to restore must come from the first entry: saving them again on the second would bring back
    // only 37.2.
    EXPECT_FLOAT_EQ(Player().maxSpeed, 62) << "the values from before the mud, not the reduced ones";
    EXPECT_FLOAT_EQ(Player().burnRate, 1);
    EXPECT_FALSE(Level().onMud);
    // One entry for each touch that slowed the car and one for the exit. The touch inside the two
    // seconds and the traffic car's exit leave no trace here.
    EXPECT_EQ(hud.glows, (std::vector<bool>{true, true, false}));
}

// A boost and a mud patch overlap in either order: inside the mud the limit is the mud's share of
// whatever the boost makes it, and once both are over the car has its own limit and burn rate again.
TEST_F(RoadObjects, MudAndABoostComposeAndLeaveTheCarItsOwnValues) {
    InstallHud();
    const float own = Player().DefaultMaxSpeed();
    struct Case {
        const char* name;
        bool leaveDuringBoost;
    };
    for (const Case& c : {Case{"the boost ends inside the mud", false}, Case{"the mud ends first", true}}) {
        SCOPED_TRACE(c.name);
        Mud* mud = Drop("templates/objects/Mud", {0, 0, 300})->GetComponent<Mud>();
        Player().maxSpeed = own;
        Player().burnRate = 1;
        Player().Boost(0.5f, true);
        // With a limit of 60, the boost makes it 90 and the mud then 54. When the boost ends first
        // the limit is 36, and when the mud ends first it is 90; both ways end at 60.
        EXPECT_FLOAT_EQ(Player().maxSpeed, own * 1.5f);
        mud->OnTriggerEnter(CarCollider());
        EXPECT_FLOAT_EQ(Player().maxSpeed, own * 1.5f * 0.6f);
        if (c.leaveDuringBoost) {
            mud->OnTriggerExit(CarCollider());
            // The exit may take back only the mud's share. Putting back the car's own limit here
            // would cut the boost short.
            EXPECT_FLOAT_EQ(Player().maxSpeed, own * 1.5f) << "still boosted outside the mud";
            Frames(125);
        } else {
            Frames(125);
            // The end of the boost has the same duty the other way round: it must not lift the
            // slowdown while the car is still inside.
            EXPECT_FLOAT_EQ(Player().maxSpeed, own * 0.6f) << "the boost is over, the mud is not";
            mud->OnTriggerExit(CarCollider());
        }
        EXPECT_FLOAT_EQ(Player().maxSpeed, own);
        EXPECT_FLOAT_EQ(Player().burnRate, 1);
        // Both cases drop their mud at the same place, so the first patch has to go before the
        // second case adds its own.
        Destroy(*mud->gameObject());
        Frames(130);  // the boost's effect phase is over too
    }
}

TEST_F(RoadObjects, ACanThatArrivesJustInTimeReturnsOutOfFuelToPlaying) {
    Level().currentState = State::Playing;
    Player().burnRate = 1;
    // The argument is a share of a full tank of 100, so -0.595 takes 59.5 from the 60 the car
    // starts with.
    Player().CollectedFuel(-0.595f);  // 0.5 fuel left: dry within the next metres
    GameObject* canObject = Drop("templates/objects/JerryCan", {0, 0, 60});
    Ref<GameObject> alive(canObject);
    RollTowards({0, 0, 60}, 30, 15);
    // The car has to run dry before it reaches the can, otherwise there would be no OutOfFuel
    // state for the can to undo. It therefore starts much farther from the can than in the pickup
    // tests.
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::OutOfFuel; }, 3));
    EXPECT_TRUE(alive) << "ran dry before the can";
    ASSERT_TRUE(RunUntil([&] { return !alive; }, 4)) << "rolling on into the can";
    EXPECT_EQ(Level().currentState, State::Playing);
    EXPECT_FALSE(Player().WheelVehicle()->outOfFeul);
    // Only a lower bound, because the car burns fuel as it rolls and the exact level depends on
    // when the can arrives.
    EXPECT_GT(Player().Fuel(), 30);
}

TEST_F(RoadObjects, AnActivatorFiresOnceForThePlayerAndForRaceCarsOnlyWhenAllowed) {
    struct Case {
        bool active, byAI;
        std::vector<bool> afterAI;
    };
    for (const Case& c : {Case{true, false, {}}, Case{false, false, {}}, Case{true, true, {true}}}) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << ", by AI " << c.byAI);
        FakePiece* piece = CreateObject("Piece")->AddComponent<FakePiece>();
        GameObject* prop = CreateObject("Prop");
        Activator* trigger = Drop("templates/triggers/Activator", {0, 0, 400})->GetComponent<Activator>();
        trigger->active = c.active;
        trigger->activeByAI = c.byAI;
        // The plain prop comes first, so the piece is reached only if an object that cannot be
        // activated is skipped and does not end the search.
        trigger->objects = {Ref<GameObject>(prop), Ref<GameObject>(piece->gameObject())};
        LogCapture log;
        // The trigger sorts its objects into activatables during this frame. The fields must be
        // set and the log capture running before it, or the list and the warning would be missed.
        Frames(1);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "Object is not activatable"));
        EXPECT_EQ(trigger->activatables.size(), 1u) << "the others still activate";
        trigger->OnTriggerEnter(TrafficCar());
        trigger->OnTriggerEnter(BodyOf(MakeAICar({30, 0, 0})));
        EXPECT_EQ(piece->calls, c.afterAI);
        trigger->OnTriggerEnter(CarCollider());
        trigger->OnTriggerEnter(CarCollider());
        // Where race cars are allowed, the AI car has already used the single firing, so the
        // player's two touches add nothing. In the other cases the player's first touch fires and
        // the second does not. The value passed on is the trigger's own active, so it can switch
        // pieces off as well.
        EXPECT_EQ(piece->calls, std::vector<bool>{c.active}) << "once per level";
    }
}

TEST_F(RoadObjects, TheSpawnTriggerCreatesOneAICarOnItsRouteForThePlayerOnly) {
    GameObject* prefab = CreateObject("RaceCarPrefab");
    prefab->AddComponent<FakeFollower>();
    prefab->SetActive(false);
    GameObject* spawn = CreateObject("Spawn");
    spawn->transform().SetPosition({5, 0, 500});
    std::vector<Ref<Transform>> route;
    for (float z : {520.0f, 560.0f}) {
        GameObject* point = CreateObject("WayPoint");
        point->transform().SetPosition({5, 0, z});
        route.emplace_back(&point->transform());
    }
    GameObject* zone = CreateObject("SpawnTrigger");
    zone->AddComponent<BoxCollider>()->SetIsTrigger(true);
    AIManager* trigger = zone->AddComponent<AIManager>();
    trigger->AIPrefab = Ref<GameObject>(prefab);
    trigger->spawnPos = Ref<Transform>(&spawn->transform());
    trigger->wayPoints = route;
    // The race car comes first to show that an ignored touch does not use up the trigger: the
    // player's touch after it still spawns.
    trigger->OnTriggerEnter(BodyOf(MakeAICar({30, 0, 0})));
    EXPECT_FALSE(trigger->triggered) << "race cars do not spawn rivals";
    trigger->OnTriggerEnter(CarCollider());
    trigger->OnTriggerEnter(CarCollider());
    std::vector<FakeFollower*> spawned;
    for (FakeFollower* f : FindObjectsOfType<FakeFollower>(true)) {
        // The search can also turn up the prefab's own follower, so it is left out and only the
        // spawned copies are counted.
        if (f->gameObject() != prefab)
            spawned.push_back(f);
    }
    ASSERT_EQ(spawned.size(), 1u) << "once per level";
    EXPECT_EQ(spawned[0]->transform()->position(), Vec3(5, 0, 500));
    ASSERT_EQ(spawned[0]->wayPoints.size(), 2u);
    // Compares the pointers, not the positions: the spawned car must follow the very way points
    // given to the trigger.
    EXPECT_EQ(spawned[0]->wayPoints[1].get(), route[1].get());
}

}  // namespace
}  // namespace roadtest
