// The executable's headless run of the first level with the built-in driver, and its command line.
#include "app/Game.h"
#include "app/Options.h"
#include "engine/services/SqliteSettingsStore.h"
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

// Runs the game's headless main path and returns its summary line.
std::string RunLevel(const std::filesystem::path& dataDir) {
    brimstack::Options o;
    o.headless = true;
    o.autopilot = true;
    o.scene = "Level_1";
    o.seconds = 90;
    o.dataDir = dataDir.string();
    o.seed = 1;
    testing::internal::CaptureStdout();
    int status = brimstack::RunHeadless(o);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    return out;
}

TEST(Headless, AutopilotPlaysLevel1ToTheLoseMenuTheSameWayTwice) {
    brimtest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::string first = RunLevel(dir / "a");
    std::string second = RunLevel(dir / "b");
    EXPECT_EQ(first, second) << "same seed, same run";
    auto s = nlohmann::json::parse(first);
    EXPECT_EQ(s["level"], "Level_1");
    EXPECT_EQ(s["states"], nlohmann::json::array({"Idle", "Playing", "OutOfFuel", "Lose"}));
    EXPECT_EQ(s["state"], "Lose");
    EXPECT_GT(s["progress"].get<double>(), 0.02) << "checkpoints were passed";
    EXPECT_GT(s["topSpeed"].get<double>(), 55.0);
    EXPECT_LE(s["fuel"].get<double>(), 0.0);
}

TEST(Headless, TheDriverWorksEachControlMode) {
    brimtest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    for (int mode : {0, 1, 2}) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::SqliteSettingsStore(dir / "settings.db").SetInt("controllerType", mode);
        auto s = nlohmann::json::parse(RunLevel(dir));
        EXPECT_EQ(s["states"][1], "Playing") << "mode " << mode;
        EXPECT_GT(s["progress"].get<double>(), 0.02) << "mode " << mode;
    }
}

}  // namespace
