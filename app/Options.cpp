#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace brimstack {

namespace {

bool ParseLong(const std::string& s, long& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = v;
    return true;
}

bool ParseDouble(const std::string& s, double& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseWindowSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    long a = 0, b = 0;
    if (x == std::string::npos || !ParseLong(s.substr(0, x), a) || !ParseLong(s.substr(x + 1), b))
        return false;
    if (a < 64 || b < 64 || a > 16384 || b > 16384)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Whether seconds of play at dt a frame can be counted in a run's frame counter (a long).
bool FramesFit(double seconds, double dt) {
    double frames = seconds / dt + 0.5;
    return frames < static_cast<double>(std::numeric_limits<long>::max());  // false for inf and NaN too
}

std::string Shown(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// What is wrong with a --content folder, empty when it will do.
std::string ContentFolderProblem(const std::string& dir) {
    if (dir.empty())
        return "--content needs a folder";
    std::error_code ec;
    auto status = std::filesystem::status(dir, ec);
    if (!std::filesystem::exists(status))
        return "--content " + dir + ": no such folder";
    if (!std::filesystem::is_directory(status))
        return "--content " + dir + ": not a folder";
    return {};
}

}  // namespace

std::string Usage() {
    return "usage: brimstack [options]   (without --headless: the game in a window)\n"
           "  --headless            run without a window on a virtual clock and print a JSON summary\n"
           "  --autopilot           a built-in driver plays through the on-screen controls\n"
           "  --scene NAME          start in scene NAME and play that one level\n"
           "  --levels N            boot and play N levels in a row through the menus (default 1)\n"
           "  --vehicle-demo        headless scripted drive of the physics test scene (straight, bend,\n"
           "                        ramp, handbrake stop) with distance, top and final speed\n"
           "  --check-content [FILE...]  check every catalogue level (or the given scene files, each as\n"
           "                        the level it is named after); exit 1 on any problem\n"
           "  --frames N            stop after N frames (headless)\n"
           "  --seconds S           stop after S game seconds (headless)\n"
           "  --dt SECONDS          headless frame time (default 1/60)\n"
           "  --seed N              seed the game's random numbers\n"
           "  --data-dir DIR        where progress is stored (default $XDG_DATA_HOME/brimstack)\n"
           "  --content DIR         where the game's content is (default: the built-in content)\n"
           "  --screenshot FILE     render a frame offscreen to a PNG file (with --at; repeatable pairs)\n"
           "  --at SECONDS          game time of the screenshot before it\n"
           "  --window WxH          window size in pixels (default 540x960)\n"
           "  --record FILE         write the run to FILE as it is played (a window's run or a headless "
           "one)\n"
           "  --ghost               the best won run of each level drives beside you as a translucent car\n"
           "  --replay FILE         play a recorded run again headless and check it against the recording;\n"
           "                        exit 4 when it departs (the frame and what differs on stderr)\n"
           "  --help                show this text\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autopilot") {
            o.autopilot = true;
        } else if (a == "--vehicle-demo") {
            o.vehicleDemo = true;
        } else if (a == "--check-content") {
            o.checkContent = true;
            while (i + 1 < args.size() && !args[i + 1].starts_with("--"))
                o.checkFiles.push_back(args[++i]);
        } else if (a == "--scene") {
            if (!value(o.scene))
                return r;
            if (o.scene.empty()) {
                r.error = "--scene needs a scene name";
                return r;
            }
        } else if (a == "--levels") {
            long n = 0;
            if (!value(v))
                return r;
            if (!ParseLong(v, n) || n < 1 || n > 100000) {
                r.error = "--levels takes a whole number of levels from 1, not '" + v + "'";
                return r;
            }
            o.levels = static_cast<int>(n);
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v))
                return r;
            if (!ParseLong(v, n) || n < 0) {
                r.error = "--frames takes a whole number of frames, not '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--seconds" || a == "--dt" || a == "--at") {
            double d = 0;
            if (!value(v))
                return r;
            if (!ParseDouble(v, d) || d < 0 || (a == "--dt" && d <= 0)) {
                r.error = a + " takes a positive number of seconds, not '" + v + "'";
                return r;
            }
            if (a == "--seconds")
                o.seconds = d;
            if (a == "--dt")
                o.dt = d;
            if (a == "--at") {
                if (o.screenshots.empty() || o.screenshots.back().at >= 0) {
                    r.error = "--at gives the time of the --screenshot FILE before it";
                    return r;
                }
                o.screenshots.back().at = d;
            }
        } else if (a == "--seed") {
            long n = 0;
            if (!value(v))
                return r;
            if (!ParseLong(v, n) || n < 0) {
                r.error = "--seed takes a whole number, not '" + v + "'";
                return r;
            }
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--data-dir") {
            if (!value(o.dataDir))
                return r;
            if (o.dataDir.empty()) {
                r.error = "--data-dir needs a folder";
                return r;
            }
        } else if (a == "--content") {
            if (!value(o.contentDir))
                return r;
            if (std::string problem = ContentFolderProblem(o.contentDir); !problem.empty()) {
                r.error = problem;
                return r;
            }
        } else if (a == "--screenshot") {
            if (!value(v))
                return r;
            o.screenshots.push_back({v, -1});
        } else if (a == "--window") {
            if (!value(v))
                return r;
            if (!ParseWindowSize(v, o.windowWidth, o.windowHeight)) {
                r.error = "--window takes a size such as 540x960, not '" + v + "'";
                return r;
            }
        } else if (a == "--ghost") {
            o.ghost = true;
        } else if (a == "--record" || a == "--replay") {
            std::string& file = a == "--record" ? o.record : o.replay;
            if (!value(file))
                return r;
            if (file.empty()) {
                r.error = a + " needs a file";
                return r;
            }
        } else {
            r.error = "unknown option '" + a + "'";
            return r;
        }
    }
    if (o.frames && o.seconds)
        r.error = "give --frames or --seconds, not both";
    else if (o.seconds && !FramesFit(*o.seconds, o.dt))
        r.error = "--seconds " + Shown(*o.seconds) + " at --dt " + Shown(o.dt) +
                  " gives more frames than a run can hold";
    else if (o.levels && !o.scene.empty())
        r.error = "give --scene or --levels, not both";
    else if (!o.replay.empty() &&
             (o.autopilot || o.vehicleDemo || o.checkContent || !o.scene.empty() || o.levels || o.frames ||
              o.seconds || o.seed || !o.record.empty() || !o.screenshots.empty()))
        r.error =
            "--replay plays the recording as it was made: give it no options but --content and --headless";
    else if (!o.record.empty() && (o.vehicleDemo || o.checkContent || !o.screenshots.empty()))
        r.error = "--record records a game run: not with --vehicle-demo, --check-content or --screenshot";
    for (const auto& shot : o.screenshots) {
        if (shot.at < 0)
            r.error = "--screenshot " + shot.file + " needs --at SECONDS";
    }
    return r;
}

}  // namespace brimstack
