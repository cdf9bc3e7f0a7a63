// The brimstack command line: the options a run is given (ParseOptions reads them from the table of
// options in Options.cpp, which also makes the usage text).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brimstack {

struct Options {
    bool help = false;
    bool headless = false;
    bool autopilot = false;
    bool vehicleDemo = false;   // the scripted test drive of the physics test scene (always headless)
    bool checkContent = false;  // the content checker on the catalogue's levels or the files below
    std::vector<std::string> checkFiles;
    std::string scene;              // start in this scene (one level, no menus worked); empty: boot
    std::optional<int> levels;      // from the boot scene, play this many levels through the menus
    std::optional<long> frames;     // stop after this many frames
    std::optional<double> seconds;  // or after this many game seconds
    double dt = 1.0 / 60.0;         // headless frame time
    std::optional<unsigned long long> seed;
    std::string dataDir;     // empty: the player's data directory (or, with autopilot, one of the run's own)
    std::string contentDir;  // empty: found beside the executable or compiled in (ContentRoot.h)
    // Frames rendered offscreen to PNG files at game times (from --screenshot FILE --at SECONDS pairs).
    struct Screenshot {
        std::string file;
        double at = -1;
    };
    std::vector<Screenshot> screenshots;
    int windowWidth = 540;  // --window WxH
    int windowHeight = 960;
    std::string record;  // --record FILE: write what the run needs to be played again
    std::string replay;  // --replay FILE: play a recorded run again, headless, and check it
    bool ghost = false;  // --ghost: the best won run of the level drives beside the player
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty: print it with the usage and exit with 2
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace brimstack
