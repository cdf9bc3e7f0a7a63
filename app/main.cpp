// brimstack: the game. In a window where a display and GL exist; --headless runs the same game on a
// virtual clock and ends with a one-line JSON summary; --screenshot FILE --at SECONDS renders frames
// offscreen (no display needed) on the virtual clock. Exit statuses: 0 done, 1 the run could not be
// started, 2 a bad command line, 3 no window or GL context, 4 a picture asked for was not taken.
#include "app/Game.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/ScreenshotTaker.h"
#include "app/WindowedGame.h"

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
    if (o.checkContent)
        return brimstack::RunContentCheck(o);
    if (!o.replay.empty())
        return brimstack::RunReplay(o);
    if (!o.screenshots.empty()) {
        brimstack::ScreenshotTaker shots(o.screenshots, o.windowWidth, o.windowHeight, o.dt);
        int status = brimstack::RunHeadless(o, &shots);
        if (status != 0)
            return status;  // the run's own error says why there are no pictures
        shots.ReportNotTaken();
        return shots.noGl() ? 3 : shots.failures() ? 4 : 0;
    }
    if (o.headless || o.vehicleDemo)
        return brimstack::RunHeadless(o);
    return brimstack::RunWindowed(o);
}
