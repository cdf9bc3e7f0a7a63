// The command line as one table: each option's name, argument, help and how its value lands in Options,
// and the kinds of run it means something in. The usage text is generated from the same table, so a new
// option is one row (and its field in Options).
#include "app/Options.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <span>

namespace brimstack {

namespace {

// The kinds of run an option means something in; an option given to a run it means nothing in is
// refused rather than ignored.
enum RunKind : unsigned {
    kWindow = 1,    // the game in a window
    kHeadless = 2,  // --headless, or a run for --screenshot pictures
    kPictures = 4,  // a run with --screenshot pictures (also headless)
    kDemo = 8,      // --vehicle-demo
    kCheck = 16,    // --check-content
    kReplay = 32,   // --replay
    // A row's bits are tested against those of RunOf, and one shared bit is enough. A picture run
    // carries both kHeadless and kPictures, so it takes --dt (a kHeadless row) as well as --at (a
    // kPictures row).
    kGame = kWindow | kHeadless,
    kAny = kGame | kPictures | kDemo | kCheck | kReplay,
};

enum class Argument {
    None,  // a switch
    One,   // the next word, whatever it is
    List,  // the words up to the next option (possibly none)
};

// ParseOptions picks the values according to `argument` and hands them to `apply`, so a One row
// may read v[0] without checking and a None row gets an empty span. The rest of the row serves
// Usage and the run check in Combined.
struct OptionRow {
    const char* name;
    Argument argument;
    const char* argumentName;  // in the usage text
    const char* help;          // '\n' starts a continuation line
    unsigned runs;             // RunKind bits it means something in
    // Sets the option from its value(s); an error text when the value will not do.
    std::string (*apply)(Options& o, std::span<const std::string> values);
};

// Whole numbers as the command line writes them: decimal digits only (no sign, space or "0x").
bool ParseWhole(const std::string& s, long& out) {
    // strtol by itself would skip leading spaces, accept a sign and stop quietly at the first odd
    // character, so the digits are checked first.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    long v = std::strtol(s.c_str(), nullptr, 10);
    // A number too large for a long is clamped by strtol and shows only in errno, which is why
    // errno is cleared before the call. `out` keeps its old value on failure.
    if (errno != 0)
        return false;
    out = v;
    return true;
}

// A finite decimal number with nothing around it ("1.5", "2e3"; not " 1", "inf", "0x10").
bool ParseNumber(const std::string& s, double& out) {
    // The character filter shuts out what strtod would otherwise accept: leading space,
    // hexadecimal, "inf" and "nan". A minus sign gets through, so callers do their own range
    // check.
    if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // The end test catches strings made of allowed characters that are still not one number, such
    // as "1.5.2" or "1e"; errno catches "1e999".
    if (errno != 0 || *end != '\0' || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Splits at the first 'x', so "540x960" gives 540 and 960. In "1x2x3" the second part is "2x3",
// which ParseWhole refuses, as it does the empty part of "540x". The sizes are written only once
// both are in range, so a refused value leaves the defaults alone.
bool ParseWindowSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    long a = 0, b = 0;
    if (x == std::string::npos || !ParseWhole(s.substr(0, x), a) || !ParseWhole(s.substr(x + 1), b))
        return false;
    if (a < 64 || b < 64 || a > 16384 || b > 16384)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Whether seconds of play at dt a frame can be counted in a run's frame counter (a long).
bool FramesFit(double seconds, double dt) {
    // The added half makes a later cut to a whole number round to the nearest frame: 10 s at 1/60
    // gives about 600.5, so 600. The comparison is made in double because converting a value
    // beyond long's range is undefined.
    double frames = seconds / dt + 0.5;
    return frames < static_cast<double>(std::numeric_limits<long>::max());  // false for inf and NaN too
}

// Up to six significant digits without trailing zeros, for error texts: 2.0 shows as 2 and 1/60 as
// 0.0166667.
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
    // The error_code form keeps a missing path from throwing; the status then tells what was
    // found. Symbolic links are followed, so a link to a folder will do.
    auto status = std::filesystem::status(dir, ec);
    if (!std::filesystem::exists(status))
        return "--content " + dir + ": no such folder";
    if (!std::filesystem::is_directory(status))
        return "--content " + dir + ": not a folder";
    return {};
}

// A number of seconds from 0 up, for the option named.
std::string Seconds(const char* name, const std::string& v, double& out) {
    // A negative number has already been written to `out` when it is refused, so the returned
    // text, not `out`, tells whether the value counts.
    if (!ParseNumber(v, out) || out < 0)
        return std::string(name) + " takes a number of seconds from 0, not '" + v + "'";
    return {};
}

// The longest frame the game steps: a longer --dt would be cut down to it frame by frame.
constexpr double kLongestFrame = 1.0 / 3.0;

// Usage prints the rows in this order, and Combined reports the first given option that does not
// fit in command-line order, not in table order. The lambdas capture nothing, which is what lets
// them be stored as plain function pointers.
const std::array
    kOptions =
        {
            OptionRow{"--headless", Argument::None, "",
                      "run without a window on a virtual clock and print a JSON summary", kAny,
                      [](Options& o, std::span<const std::string>) {
                          o.headless = true;
                          return std::string();
                      }},
            OptionRow{"--autopilot", Argument::None, "",
                      "a built-in driver plays through the on-screen controls (in a store of its own\n"
                      "unless --data-dir is given: the player's progress is not touched)",
                      kGame,
                      [](Options& o, std::span<const std::string>) {
                          o.autopilot = true;
                          return std::string();
                      }},
            OptionRow{"--scene", Argument::One, "NAME", "start in scene NAME and play that one level",
                      kGame | kDemo,
                      [](Options& o, std::span<const std::string> v) {
                          o.scene = v[0];
                          return o.scene.empty() ? std::string("--scene needs a scene name") : std::string();
                      }},
            OptionRow{"--levels", Argument::One, "N",
                      "boot and play N levels in a row through the menus (default 1)", kHeadless,
                      [](Options& o, std::span<const std::string> v) {
                          long n = 0;
                          // The upper bound also keeps the conversion to int below within range.
                          if (!ParseWhole(v[0], n) || n < 1 || n > 100000)
                              return "--levels takes a whole number of levels from 1, not '" + v[0] + "'";
                          o.levels = static_cast<int>(n);
                          return std::string();
                      }},
            OptionRow{"--vehicle-demo", Argument::None, "",
                      "headless scripted drive of the physics test scene (straight, bend,\n"
                      "ramp, handbrake stop) with distance, top and final speed",
                      kDemo,
                      [](Options& o, std::span<const std::string>) {
                          o.vehicleDemo = true;
                          return std::string();
                      }},
            OptionRow{"--check-content", Argument::List, "[FILE...]",
                      "check every catalogue level (or the given scene files, each as\n"
                      "the level it is named after); exit 1 on any problem",
                      kCheck,
                      [](Options& o, std::span<const std::string> v) {
                          o.checkContent = true;
                          // Appended rather than assigned, so giving the option twice joins both
                          // lists. With no files the list stays empty, which stands for the whole
                          // catalogue.
                          o.checkFiles.insert(o.checkFiles.end(), v.begin(), v.end());
                          return std::string();
                      }},
            OptionRow{"--frames", Argument::One, "N", "stop after N frames", kGame,
                      [](Options& o, std::span<const std::string> v) {
                          long n = 0;
                          if (!ParseWhole(v[0], n))
                              return "--frames takes a whole number of frames, not '" + v[0] + "'";
                          // 0 is accepted and still counts as given, because the field is an
                          // optional.
                          o.frames = n;
                          return std::string();
                      }},
            OptionRow{"--seconds", Argument::One, "S", "stop after S game seconds", kGame,
                      [](Options& o, std::span<const std::string> v) {
                          double s = 0;
                          std::string error = Seconds("--seconds", v[0], s);
                          // Stored even when the text was refused; ParseOptions stops at the first
                          // error, and its caller is to look at that before the options.
                          o.seconds = s;
                          return error;
                      }},
            OptionRow{"--dt", Argument::One, "SECONDS", "headless frame time (default 1/60, at most 1/3)",
                      kHeadless | kDemo,
                      [](Options& o, std::span<const std::string> v) {
                          double d = 0;
                          if (!ParseNumber(v[0], d) || d <= 0)
                              return "--dt takes a positive number of seconds, not '" + v[0] + "'";
                          // The small allowance lets a third typed in decimals pass although it
                          // lies just above the limit: 0.333333334 is over by less than 1e-9 and
                          // is taken, 0.33333334 is over by more and is refused.
                          if (d > kLongestFrame + 1e-9)
                              return "--dt takes a frame time up to 1/3 s (the longest frame the game "
                                     "steps), not '" +
                                     v[0] + "'";
                          o.dt = d;
                          return std::string();
                      }},
            OptionRow{"--seed", Argument::One, "N", "seed the game's random numbers", kGame,
                      [](Options& o, std::span<const std::string> v) {
                          long n = 0;
                          if (!ParseWhole(v[0], n))
                              return "--seed takes a whole number, not '" + v[0] + "'";
                          // ParseWhole lets no sign through, so the conversion to unsigned keeps
                          // the value. The largest seed is the largest long.
                          o.seed = static_cast<unsigned long long>(n);
                          return std::string();
                      }},
            OptionRow{"--data-dir", Argument::One, "DIR",
                      "where progress is stored (default $XDG_DATA_HOME/brimstack)", kGame | kDemo,
                      [](Options& o, std::span<const std::string> v) {
                          o.dataDir = v[0];
                          return o.dataDir.empty() ? std::string("--data-dir needs a folder") : std::string();
                      }},
            OptionRow{
                "--content", Argument::One, "DIR",
                "where the game's content is (default: beside the executable, else the\n"
                "built-in content folder)",
                kAny,
                [](Options& o, std::span<const std::string> v) {
                    o.contentDir = v[0];
                    // The folder is checked while the line is being read, so a wrong path is
                    // reported before options further along are looked at.
                    return ContentFolderProblem(o.contentDir);
                }},
            OptionRow{
                "--screenshot", Argument::One,
                "FILE", "render a frame offscreen to a PNG file (with --at; repeatable pairs)", kPictures,
                [](Options& o, std::span<const std::string> v) {
                    // The time of -1 marks a picture still waiting for its --at; Combined refuses
                    // the line if one is left so.
                    o.screenshots.push_back({v[0], -1});
                    return std::string();
                }},
            OptionRow{"--at", Argument::One, "SECONDS", "game time of the screenshot before it", kPictures,
                      [](Options& o, std::span<const std::string> v) {
                          // A time of 0 or more means the last picture already has its --at. In
                          // "--screenshot a.png --at 2 --at 3" the second --at is therefore
                          // refused rather than replacing the first.
                          if (o.screenshots.empty() || o.screenshots.back().at >= 0)
                              return std::string("--at gives the time of the --screenshot FILE before it");
                          return Seconds("--at", v[0], o.screenshots.back().at);
                      }},
            OptionRow{"--window", Argument::One, "WxH",
                      "window (or picture) size in pixels (default 540x960)", kWindow | kPictures,
                      [](Options& o, std::span<const std::string> v) {
                          // The two fields are passed directly, since ParseWindowSize changes them
                          // only on success.
                          if (!ParseWindowSize(v[0], o.windowWidth, o.windowHeight))
                              return "--window takes a size such as 540x960 (64 to 16384 each), not '" +
                                     v[0] + "'";
                          return std::string();
                      }},
            OptionRow{"--record", Argument::One, "FILE",
                      "write the run to FILE as it is played (in a window or headless), to be\n"
                      "played again with --replay",
                      kGame,
                      [](Options& o, std::span<const std::string> v) {
                          o.record = v[0];
                          return o.record.empty() ? std::string("--record needs a file") : std::string();
                      }},
            OptionRow{"--replay", Argument::One, "FILE",
                      "play a recorded run again headless and check it against the recording;\n"
                      "exit 5 when it departs (the frame and what differs on stderr)",
                      kReplay,
                      [](Options& o, std::span<const std::string> v) {
                          o.replay = v[0];
                          return o.replay.empty() ? std::string("--replay needs a file") : std::string();
                      }},
            OptionRow{"--ghost", Argument::None, "",
                      "the best won run of each level drives beside you as a translucent car\n"
                      "(kept in the data folder, one file per level)",
                      kGame,
                      [](Options& o, std::span<const std::string>) {
                          o.ghost = true;
                          return std::string();
                      }},
            OptionRow{"--help", Argument::None, "", "show this text", kAny,
                      [](Options& o, std::span<const std::string>) {
                          o.help = true;
                          return std::string();
                      }},
};

// Null for an unknown name. Names must match in full, so neither "--see" nor "--seed=5" finds
// --seed. The returned pointer stays valid for the whole program because the table is constant,
// which lets ParseOptions keep a list of rows.
const OptionRow* Find(const std::string& name) {
    // The two branches make a temporary string, which the reference keeps alive until the function
    // returns.
    const std::string& n = name == "-h" ? std::string("--help") : name;
    for (const OptionRow& row : kOptions) {
        if (n == row.name)
            return &row;
    }
    return nullptr;
}

// Decides where the words of a List option end. An unknown word with two dashes ends the list as
// well and is then reported as an unknown option instead of being taken for a file.
bool LooksLikeOption(const std::string& arg) {
    return arg.starts_with("--");
}

// The kinds of run the options ask for, and how to name it when an option means nothing there.
unsigned RunOf(const Options& o, std::string& named) {
    // The order of these tests settles which kind wins when several are asked for. With --replay
    // and --vehicle-demo the run is a replay, and the demo option is then refused by Combined as
    // having no effect.
    if (!o.replay.empty()) {
        named = "with --replay (it plays the recording as it was made)";
        return kReplay;
    }
    if (o.checkContent) {
        named = "with --check-content";
        return kCheck;
    }
    if (o.vehicleDemo) {
        named = "with --vehicle-demo";
        return kDemo;
    }
    // Tested before `headless`, so pictures give the same kind of run with or without --headless.
    if (!o.screenshots.empty()) {
        named = "in a run for --screenshot pictures";
        return kHeadless | kPictures;
    }
    if (o.headless) {
        named = "in a headless run without --screenshot";
        return kHeadless;
    }
    named = "in a window (add --headless)";
    return kWindow;
}

// The checks that need every option read.
std::string Combined(const Options& o, const std::vector<const OptionRow*>& given) {
    // Returns the first problem found, empty when there is none. The run kind comes first, so an
    // option that does not belong is named before any clash of values.
    std::string named;
    unsigned run = RunOf(o, named);
    for (const OptionRow* row : given) {
        if (!(row->runs & run))
            return std::string(row->name) + " has no effect " + named;
    }
    if (o.checkContent && o.vehicleDemo)
        return "give --check-content or --vehicle-demo, not both";
    // Presence is what is tested here, not the value: --frames 0 together with --seconds is
    // refused too.
    if (o.frames && o.seconds)
        return "give --frames or --seconds, not both";
    // This has to wait until the whole line is read, because --dt may come after --seconds.
    if (o.seconds && !FramesFit(*o.seconds, o.dt))
        return "--seconds " + Shown(*o.seconds) + " at --dt " + Shown(o.dt) +
               " gives more frames than a run can hold";
    if (o.levels && !o.scene.empty())
        return "give --scene or --levels, not both";
    // The run's end, where one is given: a picture after it could never be taken.
    std::optional<double> end;
    if (o.seconds)
        end = *o.seconds;
    else if (o.frames)
        end = static_cast<double>(*o.frames) * o.dt;
    for (const auto& shot : o.screenshots) {
        if (shot.at < 0)
            return "--screenshot " + shot.file + " needs --at SECONDS";
        // Half a frame of slack lets a picture belong to the last frame. --frames 120 at 1/60 ends
        // at 2 s, so --at 2.005 is accepted and --at 2.01, past 2.0083, is refused.
        if (end && shot.at > *end + o.dt * 0.5)
            return "--screenshot " + shot.file + " --at " + Shown(shot.at) + " is after the run's end (" +
                   Shown(*end) + " s)";
    }
    return {};
}

}  // namespace

std::string Usage() {
    std::string text = "usage: brimstack [options]   (without --headless: the game in a window)\n";
    // Shorter heads are padded to this width. "  --check-content [FILE...]  " is 29 characters and
    // stays as it is, its help starting further right; the two closing spaces keep them apart.
    constexpr std::size_t kHelpColumn = 24;
    for (const OptionRow& row : kOptions) {
        std::string head = std::string("  ") + row.name;
        if (*row.argumentName)
            head += std::string(" ") + row.argumentName;
        head += "  ";
        if (head.size() < kHelpColumn)
            head.resize(kHelpColumn, ' ');
        text += head;
        for (const char* c = row.help; *c; ++c) {
            text += *c;
            // Continuation lines of the help are indented to the same column, so the table's texts
            // need no spaces of their own after '\n'.
            if (*c == '\n')
                text.append(kHelpColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

// Works from left to right and stops at the first error, with the options before it already
// applied. A repeated option calls its row again: a single value is overwritten, while files and
// pictures are added. Rules that involve several options are left to Combined at the end.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    std::vector<const OptionRow*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = Find(a);
        if (!row) {
            r.error = "unknown option '" + a + "'";
            return r;
        }
        // `first` may equal args.size() when the option is the last word. With a count of 0 the
        // span below then starts one past the end, which is allowed as nothing is read from it.
        std::size_t first = i + 1, count = 0;
        if (row->argument == Argument::One) {
            // Only the end of the line counts as a missing value. In "--scene --frames" the word
            // "--frames" becomes the scene name.
            if (first >= args.size()) {
                r.error = a + " needs a value";
                return r;
            }
            count = 1;
        } else if (row->argument == Argument::List) {
            while (first + count < args.size() && !LooksLikeOption(args[first + count]))
                ++count;
        }
        std::span<const std::string> values(args.data() + first, count);
        if (std::string error = row->apply(r.options, values); !error.empty()) {
            r.error = error;
            return r;
        }
        given.push_back(row);
        // Skips the values, and the loop's own step skips the option. In "--seed 7 --ghost" i goes
        // from 0 to 1 here and to 2 in the loop.
        i += count;
    }
    // Asking for help works beside options that would not fit together. An unknown option or a bad
    // value has already returned above, help or not.
    if (!r.options.help)
        r.error = Combined(r.options, given);
    return r;
}

}  // namespace brimstack
