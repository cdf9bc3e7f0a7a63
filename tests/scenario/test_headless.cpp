// The executable's headless runs with the built-in driver (Level_1 won in every control mode, the
// police level ended by the plane, the race of Level_2), and its command line.
#include "app/Game.h"
#include "app/Options.h"
#include "engine/services/SqliteSettingsStore.h"
#include "tests/scenario/HeadlessRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

TEST(CommandLine, OptionsAndErrors) {
    using brimstack::ParseOptions;
    auto ok =
        ParseOptions({"--headless", "--scene", "Level_1", "--frames", "600", "--dt", "0.02", "--seed", "7"});
    EXPECT_TRUE(ok.error.empty());
    EXPECT_TRUE(ok.options.headless);
    EXPECT_EQ(ok.options.scene, "Level_1");
    EXPECT_EQ(*ok.options.frames, 600);
    EXPECT_DOUBLE_EQ(ok.options.dt, 0.02);
    EXPECT_TRUE(ParseOptions({"--headless", "--vehicle-demo"}).options.vehicleDemo);
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    for (const Case& c :
         {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"--frames"}, "--frames needs a value"},
          Case{{"--frames", "ten"}, "whole number"}, Case{{"--dt", "0"}, "positive number"},
          Case{{"--frames", "5", "--seconds", "1"}, "not both"}}) {
        auto r = ParseOptions(c.args);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// Runs the game's headless main path with the driver in a fresh data directory (the stored control mode
// set first) and returns its summary line.
std::string RunLevel(const std::string& scene, int controlMode) {
    return brimtest::PlayHeadless(scene, 150, controlMode);
}

const nlohmann::json kWon = nlohmann::json::array({"Idle", "Playing", "Over", "OnScorePad", "Stopped"});

class Headless : public ::testing::TestWithParam<int> {};

TEST_P(Headless, TheDriverWinsLevel1TheSameWayTwice) {
    const int mode = GetParam();
    std::string first = RunLevel("Level_1", mode);
    EXPECT_EQ(first, RunLevel("Level_1", mode)) << "same seed, same run";
    auto s = nlohmann::json::parse(first);
    EXPECT_EQ(s["level"], "Level_1");
    EXPECT_EQ(s["states"], kWon);
    EXPECT_GT(s["scorePad"].get<int>(), 0) << "the car came to rest on the pads";
    EXPECT_GE(s["coinScore"].get<int>(), s["scorePad"].get<int>());
    EXPECT_GT(s["coins"].get<int>(), 60) << "the driver steers over the coins";
    EXPECT_GT(s["cans"].get<int>(), 15) << "and the fuel cans";
    EXPECT_GT(s["fuel"].get<double>(), 0.0);
    EXPECT_GE(s["boosts"].get<int>(), 1);
    EXPECT_GE(s["jumps"].get<int>(), 2) << "the jump ramp and the final ramp";
    EXPECT_EQ(s["landings"], s["jumps"]);
    EXPECT_NEAR(s["progress"].get<double>(), 1.0, 0.08);
    EXPECT_EQ(s["respawns"], 0);
}

TEST_P(Headless, ThePoliceLevelEndsThroughThePlane) {
    auto s = nlohmann::json::parse(RunLevel("Level_7", GetParam()));
    EXPECT_EQ(s["states"], kWon);
    EXPECT_EQ(s["coinScore"], 500) << "police levels finish with 500";
    EXPECT_EQ(s["scorePad"], 0) << "no pads: the plane carried the car off";
    EXPECT_GT(s["coins"].get<int>(), 0);
    EXPECT_GT(s["cans"].get<int>(), 0);
}

TEST_P(Headless, TheRaceOfLevel2IsRankedAndPlaysTheSameWayTwice) {
    const int mode = GetParam();
    std::string first = RunLevel("Level_2", mode);
    EXPECT_EQ(first, RunLevel("Level_2", mode)) << "same seed, same race";
    auto s = nlohmann::json::parse(first);
    EXPECT_EQ(s["states"], kWon);
    EXPECT_EQ(s["respawns"], 0) << first;
    ASSERT_TRUE(s.contains("rank")) << first;
    int rank = s["rank"].get<int>();
    EXPECT_GE(rank, 1);
    EXPECT_LE(rank, 6) << "the player and five rivals";
    const auto& ranks = s["raceRanks"];
    EXPECT_GE(ranks["changes"].get<int>(), 2) << "the rank changed during the race";
    EXPECT_LT(ranks["best"].get<int>(), ranks["worst"].get<int>());
    EXPECT_GE(s["carsPassed"].get<int>(), 1) << "the driver overtook";
    ASSERT_EQ(s["aiProgress"].size(), 5u);
    for (const auto& [name, progress] : s["aiProgress"].items())
        EXPECT_GT(progress.get<double>(), 0.5) << name << " raced along the road";
    EXPECT_GT(s["cans"].get<int>(), 10) << "and the driver still takes the cans";
    EXPECT_GT(s["fuel"].get<double>(), 0.0);
}

std::string ModeName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"SteeringWheel", "TapAndHold", "Swap"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(ControlModes, Headless, ::testing::Values(0, 1, 2), ModeName);

}  // namespace
