/*
 * Works through a time-sorted list of requested pictures with one cursor, next_, which AfterFrame
 * moves forward and ReportNotTaken moves to the end. The cursor passes a picture as soon as it has
 * been tried, so none is counted as a failure twice. Having no window or renderer sets failed_ and
 * ends all attempts, while a file that cannot be written costs only that picture.
 */
#include "app/ScreenshotTaker.h"

#include "engine/core/Runtime.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"

#include <algorithm>
#include <cstdio>

namespace brimstack {

using namespace engine;

ScreenshotTaker::ScreenshotTaker(std::vector<Options::Screenshot> shots, int width, int height,
                                 double frameTime)
    : shots_(std::move(shots)), width_(width), height_(height), frameTime_(frameTime) {
    // AfterFrame looks only at the next entry, so the times must ascend; the stable sort keeps
    // pictures for the same time in the order given.
    std::stable_sort(shots_.begin(), shots_.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
}

bool ScreenshotTaker::Take(Runtime& rt, const std::string& file) {
    std::string error;
    WindowOptions w;
    w.width = width_;
    w.height = height_;
    w.offscreen = true;
    w.vsync = false;
    w.drivesScreen = false;
    Window* window = Window::Open(rt, w, error);
    render::RenderSystem* r = window ? render::RenderSystem::Install(rt, error) : nullptr;
    if (!r) {
        std::fprintf(stderr, "brimstack: no offscreen picture: %s\n", error.c_str());
        failed_ = true;
        return false;
    }
    r->RenderFrame(window->width(), window->height());
    std::vector<std::uint8_t> pixels;
    render::RenderSystem::ReadPixels(window->width(), window->height(), pixels);
    if (!render::WritePng(file, window->width(), window->height(), pixels, error)) {
        std::fprintf(stderr, "brimstack: %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    return true;
}

void ScreenshotTaker::AfterFrame(Runtime& rt) {
    lastFrameTime_ = rt.clock().frameTime;
    // A picture belongs to the first frame that reaches its time (within half a frame).
    while (!failed_ && next_ < shots_.size() && rt.clock().frameTime + frameTime_ * 0.5 >= shots_[next_].at) {
        if (!Take(rt, shots_[next_].file))
            ++failures_;
        ++next_;
    }
}

// A second call finds nothing left and returns 0.
int ScreenshotTaker::ReportNotTaken() {
    int missed = 0;
    for (std::size_t i = next_; i < shots_.size(); ++i, ++missed) {
        if (failed_)
            std::fprintf(stderr, "brimstack: %s not taken: no offscreen picture can be made\n",
                         shots_[i].file.c_str());
        else
            std::fprintf(stderr, "brimstack: %s not taken: the run ended at %.3f s, before --at %g\n",
                         shots_[i].file.c_str(), lastFrameTime_, shots_[i].at);
    }
    next_ = shots_.size();
    failures_ += missed;
    return missed;
}

}  // namespace brimstack
