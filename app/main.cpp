// brimstack: the game. Windowed where a display and the renderer exist; --headless runs the same game
// on a virtual clock and ends with a one-line JSON summary.
#include "app/Game.h"
#include "app/Options.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    brimstack::ParseResult parsed = brimstack::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "brimstack: %s\n%s", parsed.error.c_str(), brimstack::Usage().c_str());
        return 2;
    }
    const brimstack::Options& o = parsed.options;
    if (o.help) {
        std::printf("%s", brimstack::Usage().c_str());
        return 0;
    }
    if (!o.headless) {
        std::fprintf(
            stderr,
            "brimstack: this build has no window yet; run with --headless (add --autopilot to let the "
            "built-in driver play)\n");
        return 3;
    }
    return brimstack::RunHeadless(o);
}
