// Pictures of a run at given game times: when a frame reaches the next --at, the scene is rendered on an
// offscreen window (opened on first use, so a run without pictures never touches GL) and written as PNG.
#pragma once

#include "app/Game.h"
#include "app/Options.h"

#include <string>
#include <vector>

namespace brimstack {

class ScreenshotTaker : public FrameObserver {
  public:
    ScreenshotTaker(std::vector<Options::Screenshot> shots, int width, int height, double frameTime);
    void AfterFrame(engine::Runtime& rt) override;
    bool Done() const override { return next_ >= shots_.size() || failed_; }
    // Pictures that could not be made or written (each reported on stderr).
    int failures() const { return failures_; }
    // Whether no GL could be had for any picture.
    bool noGl() const { return failed_; }
    // Reports each picture the run ended before (on stderr) and counts it among the failures; the
    // number of them.
    int ReportNotTaken();

  private:
    bool Take(engine::Runtime& rt, const std::string& file);
    std::vector<Options::Screenshot> shots_;
    std::size_t next_ = 0;
    int width_, height_;
    double frameTime_;
    int failures_ = 0;
    bool failed_ = false;  // no GL at all: stop trying
    double lastFrameTime_ = 0;
};

}  // namespace brimstack
