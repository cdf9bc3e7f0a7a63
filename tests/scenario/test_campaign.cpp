// Every level of the campaign is won by the built-in driver in every control mode, each run with the
// car a player would have by then (the level's own car where the catalogue keeps it). One CTest entry
// per level and mode, so the runs spread over the cores.
#include "app/Game.h"
#include "app/Options.h"
#include "engine/services/SqliteSettingsStore.h"
#include "tests/scenario/HeadlessRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <tuple>

namespace {

nlohmann::json ReadContent(const std::string& path) {
    std::ifstream in(std::string(BRIM_CONTENT_DIR) + "/" + path);
    return nlohmann::json::parse(in);
}

// The last car of the catalogue introduced at or before the level's index.
std::string CarFor(int levelIndex) {
    std::string car;
    int best = -1;
    const nlohmann::json cars = ReadContent("ScriptableObjects/CarList.json");  // kept alive for the loop
    for (const auto& c : cars["carDates"]) {
        int from = c["introductionLevelIndex"].get<int>();
        if (from <= levelIndex && from > best) {
            best = from;
            car = c["carName"].get<std::string>();
        }
    }
    return car;
}

class Campaign : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Campaign, TheDriverWins) {
    auto [index, mode] = GetParam();
    nlohmann::json entry = ReadContent("ScriptableObjects/LevelList.json")["levels"][index];
    std::string level = entry["levelName"].get<std::string>();
    std::string out = brimtest::PlayHeadless(level, 200, mode, CarFor(index));
    ASSERT_FALSE(HasFailure());
    auto s = nlohmann::json::parse(out);
    EXPECT_EQ(s["car"], entry["ignoreCar"].get<bool>() ? "own" : CarFor(index))
        << "the car a player has by then";
    EXPECT_EQ(s["state"], "Stopped") << out;
    const auto& states = s["states"];
    EXPECT_NE(std::find(states.begin(), states.end(), "Over"), states.end()) << "the final ramp was reached";
    EXPECT_NE(std::find(states.begin(), states.end(), "OnScorePad"), states.end());
    EXPECT_GT(s["fuel"].get<double>(), 0.0);
    if (entry["policeLevel"].get<bool>()) {
        EXPECT_EQ(s["coinScore"], 500);
    }
    if (entry["racingLevel"].get<bool>()) {
        EXPECT_GE(s["rank"].get<int>(), 1);
    }
}

std::string Name(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    static const char* const modes[] = {"SteeringWheel", "TapAndHold", "Swap"};
    return "Level_" + std::to_string(std::get<0>(info.param) + 1) + "_" + modes[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, Campaign,
                         ::testing::Combine(::testing::Range(0, 20), ::testing::Values(0, 1, 2)), Name);

}  // namespace
