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
#include <fstream>

namespace {

// Checks the executable's entry points from outside: ParseOptions on argument lists, and
// RunHeadless judged by its exit status, its error text and the JSON summary it prints. The
// command line tests build small data and content folders of their own, so the shipped content
// stays as it is. The level tests run once per control mode through RunLevel, parse the summary
// and check the states passed through, the score and the driving figures. Two of them also play
// the same level twice and compare the whole output, which holds only while a run depends on
// nothing but its options and stored settings.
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
        std::string error;
    };
    brimtest::TempDir dir;
    const std::string file = (dir / "file.txt").string();
    // Opening for writing creates an empty file: a path that exists but is no folder, for the last
    // case below.
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    const std::string missing = (dir / "missing").string();
    // Each expected error is a part of the message, found by substring, so "whole number" matches
    // whatever wording surrounds it.
    for (const Case& c :
         {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"--frames"}, "--frames needs a value"},
          Case{{"--frames", "ten"}, "whole number"}, Case{{"--dt", "0"}, "positive number"},
          Case{{"--frames", "5", "--seconds", "1"}, "not both"},
          // Runs longer than a frame counter holds are refused, not run for no frame at all.
          Case{{"--seconds", "1e30"},
               "--seconds 1e+30 at --dt 0.0166667 gives more frames than a run can hold"},
          Case{{"--seconds", "1e300", "--dt", "1e-300"}, "gives more frames than a run can hold"},
          // Empty and unusable folders are named as such.
          Case{{"--data-dir", ""}, "--data-dir needs a folder"},
          Case{{"--content", ""}, "--content needs a folder"},
          Case{{"--content", missing}, "--content " + missing + ": no such folder"},
          Case{{"--content", file}, "--content " + file + ": not a folder"}}) {
        auto r = ParseOptions(c.args);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // About 6e10 frames at the default step of roughly 1/60 s: more than 32 bits hold, yet
    // accepted.
    EXPECT_TRUE(ParseOptions({"--seconds", "1e9"}).error.empty()) << "long runs are fine";
}

// A stored current level whose scene is missing: start-up warns, names it and plays the next level
// that has a scene. The game's content with that one scene left out.
TEST(CommandLine, AStoredLevelWithoutASceneGivesWayToTheNextThatHasOne) {
    namespace fs = std::filesystem;
    const fs::path shipped = BRIM_CONTENT_DIR;
    nlohmann::json list = nlohmann::json::parse(std::ifstream(shipped / "ScriptableObjects/LevelList.json"));
    // A reference into list, which therefore has to stay alive as long as levels is used.
    const auto& levels = list["levels"];
    ASSERT_GE(levels.size(), 3u);
    const std::string missing = levels[2]["levelName"];
    std::string next;
    // Starts just after the missing level at index 2 and stops at the first name found, which is
    // the level the run is expected to fall forward to.
    for (std::size_t i = 3; i < levels.size() && next.empty(); ++i) {
        if (fs::exists(shipped / "scenes" / (levels[i]["levelName"].get<std::string>() + ".json")))
            next = levels[i]["levelName"];
    }
    ASSERT_FALSE(next.empty());
    brimtest::TempDir content, data;
    const fs::path left = fs::path("scenes") / (missing + ".json");
    // The iterator gives a folder before what is in it, so the target folder exists by the time
    // its files are linked.
    for (const auto& e : fs::recursive_directory_iterator(shipped)) {
        fs::path rel = fs::relative(e.path(), shipped);
        if (e.is_directory()) {
            fs::create_directories(content / rel);
        } else if (rel != left) {
            std::error_code ec;
            // The error_code form reports failure instead of throwing, for instance when the temp
            // folder is on another file system; the copy then takes over. A linked file shares its
            // data with the shipped one, so nothing may write to it in place.
            fs::create_hard_link(e.path(), content / rel, ec);  // cheap where it can be
            if (ec)
                fs::copy_file(e.path(), content / rel);
        }
    }
    // The store is a temporary, destroyed at the end of this statement and so before the run uses
    // the same data folder. Index 2 counts from zero: the third level, whose scene was left out.
    engine::SqliteSettingsStore(data / "settings.db").SetInt("LevelListIndex", 2);
    brimstack::Options o;
    o.headless = true;
    o.contentDir = content.path().string();
    o.dataDir = data.path().string();
    o.frames = 240;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = brimstack::RunHeadless(o);
    auto s = nlohmann::json::parse(testing::internal::GetCapturedStdout());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("Level '" + missing + "' has no scene yet"), std::string::npos) << err;
    // Stops here when no level was played, since the next line reads the first entry.
    ASSERT_FALSE(s["levels"].empty()) << s.dump();
    EXPECT_EQ(s["levels"][0]["level"], next);
}

// A level list that does not parse stops the run with its parse error (exit 1), before any scene.
TEST(CommandLine, ABrokenLevelListStopsTheRunWithItsError) {
    brimtest::TempDir content, data;
    // The content holds nothing but the level list, and its text breaks off inside the levels
    // array.
    std::filesystem::create_directories(content / "ScriptableObjects");
    std::FILE* f = std::fopen((content / "ScriptableObjects/LevelList.json").string().c_str(), "w");
    std::fputs("{\"kind\": \"asset\", \"type\": \"LevelList\", \"levels\": [", f);
    std::fclose(f);
    brimstack::Options o;
    o.headless = true;
    o.contentDir = content.path().string();
    o.dataDir = data.path().string();
    o.frames = 10;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = brimstack::RunHeadless(o);
    // Fetching the output ends the capture; the text itself is not needed.
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(
        err.find(
            "brimstack: the level list cannot be read: ScriptableObjects/LevelList.json: malformed JSON"),
        std::string::npos)
        << err;
    // The parse error must not be followed by a second message about a level that failed to start.
    EXPECT_EQ(err.find("could not be started"), std::string::npos) << err;
}

// Runs the game's headless main path with the driver in a fresh data directory (the stored control mode
// set first) and returns its summary line.
std::string RunLevel(const std::string& scene, int controlMode) {
    // 150 is the limit in seconds of game time. No car is passed, so none is stored and the run
    // uses whatever applies without a choice.
    return brimtest::PlayHeadless(scene, 150, controlMode);
}

// Compared as a whole array, so order counts and an extra state, such as OutOfFuel or Lose, fails
// the test.
const nlohmann::json kWon = nlohmann::json::array({"Idle", "Playing", "Over", "OnScorePad", "Stopped"});

class Headless : public ::testing::TestWithParam<int> {};

TEST_P(Headless, TheDriverWinsLevel1TheSameWayTwice) {
    const int mode = GetParam();
    std::string first = RunLevel("Level_1", mode);
    // The full text is compared, not selected fields. Each call has its own data folder and the
    // same seed, so nothing carries over from the first run.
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
    // Every jump was also landed.
    EXPECT_EQ(s["landings"], s["jumps"]);
    // Allows 0.92 to 1.08, as the car does not stop at exactly the same point of the road in every
    // mode.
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
    // Checked before reading: operator[] on a non-const JSON object would add a null for a missing
    // key.
    ASSERT_TRUE(s.contains("rank")) << first;
    int rank = s["rank"].get<int>();
    EXPECT_GE(rank, 1);
    EXPECT_LE(rank, 6) << "the player and five rivals";
    const auto& ranks = s["raceRanks"];
    EXPECT_GE(ranks["changes"].get<int>(), 2) << "the rank changed during the race";
    // Rank 1 is the front, so best is the smaller number; a car that held one rank throughout
    // would have both equal and fail.
    EXPECT_LT(ranks["best"].get<int>(), ranks["worst"].get<int>());
    EXPECT_GE(s["carsPassed"].get<int>(), 1) << "the driver overtook";
    // The count is asserted first because the loop below would pass without checking anything if
    // the object were empty.
    ASSERT_EQ(s["aiProgress"].size(), 5u);
    for (const auto& [name, progress] : s["aiProgress"].items())
        EXPECT_GT(progress.get<double>(), 0.5) << name << " raced along the road";
    EXPECT_GT(s["cans"].get<int>(), 10) << "and the driver still takes the cans";
    EXPECT_GT(s["fuel"].get<double>(), 0.0);
}

std::string ModeName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"SteeringWheel", "TapAndHold", "Swap"};
    // The parameter is the index, so a new mode value below needs its name here as well, in the
    // same position.
    return names[info.param];
}

// Three tests in three modes make nine, each with the mode's name at the end of its own.
INSTANTIATE_TEST_SUITE_P(ControlModes, Headless, ::testing::Values(0, 1, 2), ModeName);

}  // namespace
