// Every set-piece test road played headless by the built-in driver, twice with the same seed: from Idle
// to rest on the score pads, the same summary both times, and the set pieces' events in it.
#include "app/Game.h"
#include "app/Options.h"
#include "tests/scenario/HeadlessRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Road {
    const char* scene;
    // Events the driver must have met at least once.
    std::vector<const char*> events;
    // The states in between Idle, Playing ... Over, OnScorePad, Stopped (a train hit adds Over, Playing).
    bool trainHit = false;
    // Played as a bonus level: no fuel burnt, the coin score tripled, and a combo long enough for the
    // ten coins.
    bool bonus = false;
};

void PrintTo(const Road& road, std::ostream* os) {
    *os << road.scene;
}

std::string Play(const std::string& scene) {
    return brimtest::PlayHeadless(scene, 90);
}

class SetPieceRoads : public ::testing::TestWithParam<Road> {};

TEST_P(SetPieceRoads, TheDriverMeetsEverySetPieceAndFinishesTheSameWayTwice) {
    const Road& road = GetParam();
    const std::string first = Play(road.scene);
    EXPECT_EQ(first, Play(road.scene)) << "same seed, same run";
    auto s = nlohmann::json::parse(first);
    auto won = nlohmann::json::array({"Idle", "Playing", "Over", "OnScorePad", "Stopped"});
    if (road.trainHit)
        won = nlohmann::json::array({"Idle", "Playing", "Over", "Playing", "Over", "OnScorePad", "Stopped"});
    EXPECT_EQ(s["states"], won);
    ASSERT_TRUE(s.contains("setPieces"));
    for (const char* e : road.events)
        EXPECT_GE(s["setPieces"].value(e, 0), 1) << e << " in " << s["setPieces"].dump();
    if (road.bonus) {
        EXPECT_EQ(s["fuel"], 100.0);
        EXPECT_GT(s["coins"], 0);
        EXPECT_EQ(s["coinScore"], 3 * s["coins"].get<int>());
        EXPECT_GE(s["setPieces"]["bestCubeCombo"], 10);
        EXPECT_EQ(s["setPieces"]["cubeCoinsFlown"], 10);
    }
}

const Road kRoads[] = {
    {"test/Damage", {"conesKnocked", "damageHits", "crashes", "railSparks", "railContacts"}},
    {"test/Shooting", {"gloveHits", "rocketBlasts", "rocketHits", "bulletsFired"}},
    {"test/Pedestrians", {"pedestriansHit", "coinsHandedOver", "sharkJumps", "shipHorns"}},
    {"test/Props", {"propResets", "debrisCleared", "arrowsSwitched", "aiSwitchedOff"}},
    {"test/FuelTruck", {"truckExploded"}},
    {"test/Trains", {"trucksBacked", "trainHits", "barrierArmsLowered", "barrierBroken"}, true},
    {"test/Crossroad", {"crossroadsGreen", "crossTrafficStopped"}},
    {"test/Bonus", {"cubesCut", "bestCubeCombo", "cubeCoinsFlown"}, false, true},
    {"test/Haptics", {"hapticPulses", "railContacts"}},
};

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
    return std::string(info.param.scene).substr(5);
}

INSTANTIATE_TEST_SUITE_P(Roads, SetPieceRoads, ::testing::ValuesIn(kRoads), RoadName);

}  // namespace
