// Coins, fuel cans and keys from their content templates, collected by the real car on the test road.
#include "RoadFixture.h"

#include "engine/services/Settings.h"
#include "game/objects/Coin.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Key.h"

using namespace engine;
using Wrenfold::Brimstack::Coin;
using Wrenfold::Brimstack::JerryCan;
using KeyPickup = Wrenfold::Brimstack::Objects::Key;

namespace roadtest {
namespace {

// Puts coin, jerry-can and key templates on the road, lets a car or a bare collider touch them,
// and steps frames until the object is gone. A coin or can is collected in two stages: the touch
// sets target and starts the flight, and the arrival adds the score or fuel and ends the object.
// The tests wait for these stages in that order and check what has, and has not, changed between
// them. A Ref to the object turns false when it goes, which ends the wait.
TEST_F(RoadFixture, ACoinFliesToWhatTouchedItAndScoresOnArrivalWhoeverItWas) {
    struct Case {
        const char* toucher;
        bool aiCar;
    };
    float z = 60;
    for (const Case& c : {Case{"the player car", false}, Case{"an AI race car", true}}) {
        SCOPED_TRACE(c.toucher);
        Level().SetScore(0);
        GameObject* coinObject = Drop("templates/objects/Coin", {0, 0, z});
        Ref<GameObject> alive(coinObject);
        Coin* coin = coinObject->GetComponent<Coin>();
        if (c.aiCar) {
            AICarRoot(MakeAICar({30, 0, 0})).SetPosition({0.5f, 0, z});
        } else {
            RollTowards({0, 0, z}, 4, 3);
        }
        ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(coin->target); }, 2));
        ASSERT_TRUE(alive) << "still on its way";
        EXPECT_EQ(coinObject->GetComponent<Collider>(), nullptr) << "touched once, no more contacts";
        // A second toucher while it flies changes nothing.
        Transform* first = coin->target.get();
        coin->OnTriggerEnter(CarCollider());
        EXPECT_EQ(coin->target.get(), first);
        EXPECT_EQ(Level().Score(), 0) << "nothing is scored before the coin arrives";
        ASSERT_TRUE(RunUntil([&] { return !alive; }, 2));
        EXPECT_EQ(Level().Score(), 1) << "one coin, one point, also when an AI car took it";
        // The next coin lies at 140, clear of the car that the first case rolled to 60.
        z += 80;
    }
}

TEST_F(RoadFixture, TheMagnetFlightClosesInFasterEveryFrame) {
    GameObject* coinObject = Drop("templates/objects/Coin", {0, 10, 200});
    Coin* coin = coinObject->GetComponent<Coin>();
    GameObject* target = CreateObject("Target");
    // Same x and y as the coin and 10 further along z, so the whole flight shows in z alone.
    target->transform().SetPosition({0, 10, 210});
    auto* collider = target->AddComponent<BoxCollider>();
    // Started by a touch: the first frame always moves, by frame time x 4 of the way.
    rt.Frame(0.05);
    coin->OnTriggerEnter(*collider);
    // No frame runs between the touch and this check: OnTriggerEnter makes the first move itself,
    // with the 0.05 left by the frame before it. That is 0.2 of the 10 units, so z is 202.
    EXPECT_NEAR(coinObject->transform().position().z, 200 + 10 * (0.05f * 4), 1e-3f);
    rt.Frame(0.05);
    float left = 10 * (1 - 0.05f * 4);
    // Of the 8 units left, this frame takes 0.05 x 5 = 0.25, which leaves 6 and puts z at 204.
    EXPECT_NEAR(coinObject->transform().position().z, 210 - left * (1 - 0.05f * 5), 1e-3f) << "pull 5 now";
    Ref<GameObject> alive(coinObject);
    int frames = 2;
    while (alive && frames < 100) {
        rt.Frame(0.05);
        ++frames;
    }
    EXPECT_FALSE(alive);
    // If the pull keeps growing by one a frame, the gap runs 6, 4.2, 2.73, 1.64, so the coin is
    // within 1.75 m long before frame 12.
    EXPECT_LT(frames, 12) << "collected once within 1.75 m";
    EXPECT_EQ(Level().Score(), 1);
}

TEST_F(RoadFixture, ACanBoostsThePlayerAtOnceAndRefillsANeverOverfilledTank) {
    const float limit = Player().maxSpeed;
    GameObject* canObject = Drop("templates/objects/JerryCan", {0, 0, 60});
    JerryCan* can = canObject->GetComponent<JerryCan>();
    Ref<GameObject> alive(canObject);
    RollTowards({0, 0, 60}, 6, 15);
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(can->target); }, 1));
    EXPECT_FLOAT_EQ(Player().maxSpeed, limit * (1 + can->boost)) << "the jerry-can boost comes at the touch";
    EXPECT_EQ(recorders_->haptics.Vibrations(), std::vector<int>{can->vibrationTimeMilliSecond});
    EXPECT_FLOAT_EQ(Player().Fuel(), 60) << "the fuel comes on arrival";
    ASSERT_TRUE(RunUntil([&] { return !alive; }, 2));
    EXPECT_FLOAT_EQ(Player().Fuel(), 60 + 100 * can->increaseFactor);
    // A second can on a nearly full tank fills it to the brim and no further.
    GameObject* second = Drop("templates/objects/JerryCan", {0, 0, 140});
    Ref<GameObject> secondAlive(second);
    RollTowards({0, 0, 140}, 6, 15);
    ASSERT_TRUE(RunUntil([&] { return !secondAlive; }, 3));
    EXPECT_FLOAT_EQ(Player().Fuel(), 100);
}

TEST_F(RoadFixture, ACanTouchedByAnythingButThePlayerStaysOnTheRoad) {
    GameObject* canObject = Drop("templates/objects/JerryCan", {0, 0, 60});
    JerryCan* can = canObject->GetComponent<JerryCan>();
    const float limit = Player().maxSpeed;
    AICarRoot(MakeAICar({30, 0, 0})).SetPosition({0, 0, 60});
    Frames(30);
    EXPECT_FALSE(can->target);
    EXPECT_NE(canObject->GetComponent<Collider>(), nullptr);
    EXPECT_FLOAT_EQ(Player().Fuel(), 60);
    EXPECT_FLOAT_EQ(Player().maxSpeed, limit);
    EXPECT_TRUE(recorders_->haptics.Vibrations().empty()) << "the pulse is the player's";
}

TEST_F(RoadFixture, AKeyCountsForTheLevelUnlessTheWalletHoldsThree) {
    struct Case {
        int stored;
        bool counts;
    };
    float z = 60;
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.stored);
        Settings::SetInt("res_key", c.stored);
        // All cases share one level, so without this reset the last case would still see the true
        // set by the case before it.
        Level().keyCollected = false;
        GameObject* key = Drop("templates/objects/Key", {0, 0, z});
        Ref<GameObject> alive(key);
        Frames(30);  // half a second of spin at 120 degrees a second
        // The key turns 2 degrees a frame, so a tolerance of 3 allows for one frame more or less.
        EXPECT_NEAR(key->transform().eulerAngles().y, 60, 3);
        RollTowards({0, 0, z}, 6, 15);
        ASSERT_TRUE(RunUntil([&] { return !alive; }, 1)) << "a touched key always goes";
        EXPECT_EQ(Level().keyCollected, c.counts);
        EXPECT_EQ(Settings::GetInt("res_key", 0), c.stored) << "booked only when the level is won";
        // The count belongs to the class, not to one key. Reading 1 again in the later cases shows
        // that a new key starts it over.
        EXPECT_EQ(KeyPickup::count(), 1) << "counted since this key started";
        z += 60;
    }
}

}  // namespace
}  // namespace roadtest
