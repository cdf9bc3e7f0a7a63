// The executable's headless runs with the built-in driver (Level_1 won in every control mode, the
// police level ended by the plane, the race of Level_2), and its command line.
#include "app/ContentRoot.h"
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

// Exercises the option parser, the search for the content folder and the headless entry point
// inside the test process. Parsing is judged by its returned options and error text, whole runs by
// exit status, captured stderr and the JSON summary on stdout. Tests that call RunHeadless
// directly give each run its own temporary data folder, because stored settings such as the
// current level decide what is played. The parameterised tests at the end go through RunLevel
// instead and read the same kind of summary, once for each control mode.
TEST(CommandLine, OptionsAndErrors) {
    using brimstack::ParseOptions;
    auto ok =
        ParseOptions({"--headless", "--scene", "Level_1", "--frames", "600", "--dt", "0.02", "--seed", "7"});
    EXPECT_TRUE(ok.error.empty());
    EXPECT_TRUE(ok.options.headless);
    EXPECT_EQ(ok.options.scene, "Level_1");
    // The frame count is an optional value, so it is dereferenced here and must have been set by
    // --frames; the time step next to it is a plain number with a default.
    EXPECT_EQ(*ok.options.frames, 600);
    EXPECT_DOUBLE_EQ(ok.options.dt, 0.02);
    EXPECT_TRUE(ParseOptions({"--headless", "--vehicle-demo"}).options.vehicleDemo);
    // The file list takes both names and ends at the next option, so --content and its folder must
    // not land in checkFiles. The root folder is used because it exists, and --content refuses a
    // folder that does not.
    auto checked = ParseOptions({"--check-content", "a.json", "b.json", "--content", "/"});
    EXPECT_TRUE(checked.error.empty()) << checked.error;
    EXPECT_EQ(checked.options.checkFiles, (std::vector<std::string>{"a.json", "b.json"}));
    // The picture at 2 s lies inside the 3 s run, so the check against the run's end lets it pass.
    auto shots =
        ParseOptions({"--screenshot", "a.png", "--at", "2", "--window", "216x384", "--seconds", "3"});
    EXPECT_TRUE(shots.error.empty()) << shots.error;
    // This has to be an ASSERT: the next line indexes element 0, which an empty list does not
    // have.
    ASSERT_EQ(shots.options.screenshots.size(), 1u);
    EXPECT_EQ(shots.options.screenshots[0].at, 2.0);
    EXPECT_EQ(shots.options.windowWidth, 216);
    EXPECT_TRUE(ParseOptions({"--window", "300x400", "--autopilot"}).error.empty()) << "a window's size";
    // The error is a fragment looked for anywhere in the parser's message, so a case can give the
    // full text or just the part that matters.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    brimtest::TempDir dir;
    const std::string file = (dir / "file.txt").string();
    // Opened for writing and closed at once, which leaves an empty plain file for the "not a
    // folder" case. The missing path below is just a name and must never be created.
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    const std::string missing = (dir / "missing").string();
    // The limits can be worked out from the default step of 1/60 s. 1e30 s would need about 6e31
    // frames, and 1e300 / 1e-300 is too large even for a double, so the division itself overflows.
    // For the last case 60 frames end at 1 s, which puts a picture at 1.5 s past the end.
    for (const Case& c : {
             Case{{"--bogus"}, "unknown option '--bogus'"},
             Case{{"--frames"}, "--frames needs a value"},
             Case{{"--headless", "--frames", "ten"}, "whole number"},
             Case{{"--headless", "--dt", "0"}, "positive number"},
             Case{{"--headless", "--frames", "5", "--seconds", "1"}, "not both"},
             // Runs longer than a frame counter holds are refused, not run for no frame at all.
             Case{{"--headless", "--seconds", "1e30"},
                  "--seconds 1e+30 at --dt 0.0166667 gives more frames than a run can hold"},
             Case{{"--headless", "--seconds", "1e300", "--dt", "1e-300"},
                  "gives more frames than a run can hold"},
             // Empty and unusable folders are named as such.
             Case{{"--data-dir", ""}, "--data-dir needs a folder"},
             Case{{"--content", ""}, "--content needs a folder"},
             Case{{"--content", missing}, "--content " + missing + ": no such folder"},
             Case{{"--content", file}, "--content " + file + ": not a folder"},
             // Values with anything around the number are refused, not read as the number.
             Case{{"--window", " 540x960"}, "--window takes a size such as 540x960"},
             Case{{"--window", "540x960 "}, "--window takes a size such as 540x960"},
             Case{{"--headless", "--frames", "+5"}, "--frames takes a whole number"},
             Case{{"--headless", "--seconds", " 5"}, "--seconds takes a number of seconds"},
             Case{{"--headless", "--seconds", "inf"}, "--seconds takes a number of seconds"},
             // A frame longer than the game steps would be cut down frame by frame: refused instead.
             Case{{"--headless", "--dt", "100"}, "--dt takes a frame time up to 1/3 s"},
             // Options that mean nothing in the run asked for are refused, not ignored.
             Case{{"--vehicle-demo", "--autopilot"}, "--autopilot has no effect with --vehicle-demo"},
             Case{{"--vehicle-demo", "--seconds", "5"}, "--seconds has no effect with --vehicle-demo"},
             Case{{"--vehicle-demo", "--screenshot", "a.png", "--at", "1"}, "--screenshot has no effect"},
             Case{{"--vehicle-demo", "--frames", "100"}, "--frames has no effect with --vehicle-demo"},
             Case{{"--replay", "a.rec", "--autopilot"}, "--autopilot has no effect with --replay"},
             Case{{"--replay", "a.rec", "--scene", "Level_1"}, "--scene has no effect with --replay"},
             Case{{"--replay", ""}, "--replay needs a file"},
             Case{{"--check-content", "--record", "a.rec"}, "--record has no effect with --check-content"},
             Case{{"--levels", "3"}, "--levels has no effect in a window"},
             Case{{"--headless", "--window", "300x300"}, "--window has no effect in a headless run"},
             Case{{"--check-content", "--seed", "3"}, "--seed has no effect with --check-content"},
             // A picture after the run's end could never be taken.
             Case{{"--seconds", "2", "--screenshot", "a.png", "--at", "5"},
                  "--screenshot a.png --at 5 is after the run's end (2 s)"},
             Case{{"--frames", "60", "--screenshot", "a.png", "--at", "1.5"}, "is after the run's end (1 s)"},
         }) {
        auto r = ParseOptions(c.args);
        // The failure message names the case by its last argument, so a case must have at least
        // one argument.
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.args.back() << ": " << r.error;
    }
    // 1e9 s at 1/60 s is about 6e10 frames. That is more than a 32-bit counter holds, so narrowing
    // the frame count would make this line fail.
    EXPECT_TRUE(ParseOptions({"--headless", "--seconds", "1e9"}).error.empty()) << "long runs are fine";
    EXPECT_TRUE(ParseOptions({"--headless", "--dt", "0.25"}).error.empty());
    EXPECT_TRUE(ParseOptions({"--frames", "100", "--record", "a.rec"}).error.empty())
        << "a window run's length";
    // 60 frames at 1/60 s end at 1 s, exactly when the picture is due: the limit includes the
    // run's end, and rounding in the product must not push the picture past it.
    EXPECT_TRUE(ParseOptions({"--frames", "60", "--screenshot", "a.png", "--at", "1"}).error.empty())
        << "a picture at the run's last frame";
}

// The content folder: beside the executable (copied or installed) before the built-in one, and an error
// naming every folder searched when none has the game's content.
TEST(CommandLine, ContentIsFoundBesideTheExecutableFirst) {
    namespace fs = std::filesystem;
    brimtest::TempDir dir;
    // These are only path names; nothing is created under the temporary folder until makeContent
    // runs, so the first search finds no content at all.
    const fs::path builtIn = dir / "source" / "content";
    const fs::path installed = dir / "prefix" / "share" / "brimstack" / "content";
    const fs::path exe = dir / "prefix" / "bin" / "brimstack";
    // Creates the least that makes a folder count as content: a level list in ScriptableObjects,
    // even one holding just an empty object. The stream is a temporary, so the file is written and
    // closed before the next search.
    auto makeContent = [](const fs::path& folder) {
        fs::create_directories(folder / "ScriptableObjects");
        std::ofstream(folder / "ScriptableObjects" / "LevelList.json") << "{}";
    };
    // The order of the list is the order of preference. The second entry comes from the
    // executable's place: prefix/bin/brimstack leads to prefix/share/brimstack/content. Paths
    // compare element by element, so a result still spelled with bin/.. would not be equal.
    auto folders = brimstack::ContentFolders(exe, builtIn);
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], exe.parent_path() / "content");
    EXPECT_EQ(folders[1], installed);
    EXPECT_EQ(folders[2], builtIn);

    auto none = brimstack::FindContent(folders);
    EXPECT_TRUE(none.folder.empty());
    for (const fs::path& f : folders)
        EXPECT_NE(none.error.find(f.string()), std::string::npos) << none.error;
    // The least preferred folder is filled first. When the installed one gets content later, both
    // are usable, and the changed answer shows that order decides rather than mere presence.
    makeContent(builtIn);
    EXPECT_EQ(brimstack::FindContent(folders).folder, builtIn);
    fs::create_directories(installed);  // an empty folder is not the game's content
    EXPECT_EQ(brimstack::FindContent(folders).folder, builtIn);
    makeContent(installed);
    EXPECT_EQ(brimstack::FindContent(folders).folder, installed);
    EXPECT_EQ(brimstack::ChooseContentRoot(builtIn.string()).folder, builtIn) << "--content wins";
}

// A scene without a level manager has no level to play: the run says so instead of a silent, empty summary.
TEST(CommandLine, ASceneWithoutALevelSaysSo) {
    brimtest::TempDir data;
    brimstack::Options o;
    o.headless = true;
    o.scene = "test/PhysicsTest";
    o.dataDir = data.path().string();
    o.frames = 10;
    // Each capture must be ended by its matching Get call, since gtest allows one capture per
    // stream at a time. The summary on stdout is taken and dropped; only the message on stderr
    // matters here.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The missing level manager is reported but is not a failure, so the exit status stays 0.
    EXPECT_EQ(brimstack::RunHeadless(o), 0);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("scene 'test/PhysicsTest' has no level manager"), std::string::npos) << err;
}

// A run through the menus that ends inside a level: that level is reported unfinished with the time it
// ran; seconds are written to the millisecond.
TEST(CommandLine, AnUnfinishedLevelReportsItsTime) {
    brimtest::TempDir data;
    brimstack::Options o;
    o.headless = true;
    o.autopilot = true;
    // One level is asked for, but the 12 s limit below comes first and cuts the run off inside
    // that level. No scene is named, so the run starts in the menus.
    o.levels = 1;
    o.dataDir = data.path().string();
    o.seconds = 12;
    o.seed = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(brimstack::RunHeadless(o), 0);
    std::string out = testing::internal::GetCapturedStdout();
    auto s = nlohmann::json::parse(out);
    ASSERT_EQ(s["levels"].size(), 1u) << out;
    const auto& level = s["levels"][0];
    EXPECT_EQ(level["result"], "Unfinished");
    EXPECT_EQ(s["levelsFinished"], 0) << "no level is behind the player yet";
    // The key is absent altogether, not present with a zero, so a reader of the summary has to
    // test for it.
    EXPECT_FALSE(s.contains("levelsLeft"));
    double seconds = level["seconds"].get<double>();
    EXPECT_GT(seconds, 5.0) << "the level ran for most of the run";
    // The level's own time cannot exceed the whole run's, which also includes the time spent in
    // the menus.
    EXPECT_LE(seconds, s["gameSeconds"].get<double>());
    EXPECT_NEAR(s["gameSeconds"].get<double>(), 12.0, 1e-9) << "to the millisecond, not 11.99999999999";
    // Searches the raw text, so an unrounded tail such as 11.99999999999 in another field is
    // caught as well.
    EXPECT_EQ(out.find("99999"), std::string::npos) << out;
}

// A stored current level whose scene is missing: start-up warns, names it and plays the next level
// that has a scene. The game's content with that one scene left out.
TEST(CommandLine, AStoredLevelWithoutASceneGivesWayToTheNextThatHasOne) {
    namespace fs = std::filesystem;
    const fs::path shipped = BRIM_CONTENT_DIR;
    nlohmann::json list = nlohmann::json::parse(std::ifstream(shipped / "ScriptableObjects/LevelList.json"));
    const auto& levels = list["levels"];
    ASSERT_GE(levels.size(), 3u);
    // Index 2 is the third level. Its scene is left out of the copied content, and the same index
    // is stored as the current level below.
    const std::string missing = levels[2]["levelName"];
    std::string next;
    // Looks for the expected answer in the shipped content instead of naming a level, so the test
    // holds even if some later levels have no scene. It starts just after the missing level, stops
    // at the first hit and does not wrap round to the front.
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
            // With an error code, a link that cannot be made (across file systems, for example)
            // does not throw but falls through to a copy. Linked files share their data with the
            // shipped content, so nothing in this test may write to the content folder.
            fs::create_hard_link(e.path(), content / rel, ec);  // cheap where it can be
            if (ec)
                fs::copy_file(e.path(), content / rel);
        }
    }
    // The store is a temporary and is destroyed at the end of this statement, before the run opens
    // the same settings file. No scene is set in the options, so this index chooses the level.
    engine::SqliteSettingsStore(data / "settings.db").SetInt("LevelListIndex", 2);
    brimstack::Options o;
    o.headless = true;
    o.contentDir = content.path().string();
    o.dataDir = data.path().string();
    // 240 frames at 1/60 s make 4 s, which has to be enough for the run to enter its first level.
    o.frames = 240;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    int status = brimstack::RunHeadless(o);
    auto s = nlohmann::json::parse(testing::internal::GetCapturedStdout());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    EXPECT_NE(err.find("Level '" + missing + "' has no scene yet"), std::string::npos) << err;
    ASSERT_FALSE(s["levels"].empty()) << s.dump();
    EXPECT_EQ(s["levels"][0]["level"], next);
}

// A level list that does not parse stops the run with its parse error (exit 1), before any scene.
TEST(CommandLine, ABrokenLevelListStopsTheRunWithItsError) {
    brimtest::TempDir content, data;
    std::filesystem::create_directories(content / "ScriptableObjects");
    std::FILE* f = std::fopen((content / "ScriptableObjects/LevelList.json").string().c_str(), "w");
    // The text breaks off inside the levels array, so parsing fails at the end of the input,
    // whatever the reader would make of the fields.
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
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(
        err.find(
            "brimstack: the level list cannot be read: ScriptableObjects/LevelList.json: malformed JSON"),
        std::string::npos)
        << err;
    // The specific parse error must be the one reported, without the general start-up message as
    // well.
    EXPECT_EQ(err.find("could not be started"), std::string::npos) << err;
}

// Runs the game's headless main path with the driver in a fresh data directory (the stored control mode
// set first) and returns its summary line.
std::string RunLevel(const std::string& scene, int controlMode) {
    // The whole summary is returned as text, so callers can compare two runs character by
    // character before parsing one of them.
    return brimtest::PlayHeadless(scene, 150, controlMode);
}

// Compared for equality with the full list, so an extra state on the way, such as running out of
// fuel, fails the test just as a missing one does.
const nlohmann::json kWon = nlohmann::json::array({"Idle", "Playing", "Over", "OnScorePad", "Stopped"});

// The parameter is the stored control mode, 0 to 2. The three tests below make five full runs for
// each mode, fifteen in all.
class Headless : public ::testing::TestWithParam<int> {};

// Comparing the complete summaries means each value in them must be reproducible; adding a
// wall-clock time to the summary, for instance, would break this test.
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
    // Accepts 0.92 to 1.08, since the car's resting place on the pads need not match the measured
    // end of the route.
    EXPECT_NEAR(s["progress"].get<double>(), 1.0, 0.08);
    EXPECT_EQ(s["respawns"], 0);
}

// The state list is the same as for an ordinary win, OnScorePad included, although no pad gives
// points here. The fixed 500 therefore does not depend on the coins collected on the way.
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
    // An ASSERT, because reading an absent key from this non-const object would insert a null, and
    // converting that to an int throws.
    ASSERT_TRUE(s.contains("rank")) << first;
    int rank = s["rank"].get<int>();
    EXPECT_GE(rank, 1);
    EXPECT_LE(rank, 6) << "the player and five rivals";
    const auto& ranks = s["raceRanks"];
    EXPECT_GE(ranks["changes"].get<int>(), 2) << "the rank changed during the race";
    // Rank 1 is the best, so best is the smaller number. A strict comparison requires at least two
    // different ranks to have been held.
    EXPECT_LT(ranks["best"].get<int>(), ranks["worst"].get<int>());
    EXPECT_GE(s["carsPassed"].get<int>(), 1) << "the driver overtook";
    // Five rivals and the player give the upper limit of 6 checked for the rank above.
    ASSERT_EQ(s["aiProgress"].size(), 5u);
    for (const auto& [name, progress] : s["aiProgress"].items())
        EXPECT_GT(progress.get<double>(), 0.5) << name << " raced along the road";
    EXPECT_GT(s["cans"].get<int>(), 10) << "and the driver still takes the cans";
    EXPECT_GT(s["fuel"].get<double>(), 0.0);
}

// Supplies the readable ending of each test's name. The parameter indexes the table directly, so a
// new control mode needs an entry here before its value is added below.
std::string ModeName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"SteeringWheel", "TapAndHold", "Swap"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(ControlModes, Headless, ::testing::Values(0, 1, 2), ModeName);

}  // namespace
