// The game in a window: the window and its events, the renderer and the sound device around the same
// game the headless runner plays. A frame runs on the real clock (or a fixed frame time for tests),
// with vsync or the frame cap; losing focus pauses the game and its sound as a phone app in the
// background; closing the window ends the run with progress stored.
#pragma once

#include "app/Options.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Runtime;
class Window;
class AudioDevice;
namespace render {
class RenderSystem;
}
}  // namespace engine

namespace brimstack {

class GameSession;
class RunRecorder;
class GhostRuns;

class WindowedGame {
  public:
    WindowedGame();
    ~WindowedGame();

    // Opens everything and starts the first scene; false with the reason in `error`.
    bool Start(const Options& options, bool offscreen, std::string& error);
    // Start failed for want of a window or GL context (not for the content or the first scene).
    bool windowFailed() const { return windowFailed_; }
    // One frame: events, the game, the picture; false once the window was closed.
    bool Step();
    // Frames of exactly dt seconds instead of the real clock (tests, benchmarks).
    void SetFixedFrameTime(double dt) { fixedDt_ = dt; }

    engine::Runtime& runtime() { return *rt_; }
    engine::Window& window() { return *window_; }
    engine::render::RenderSystem& renderer() { return *renderer_; }
    bool paused() const { return paused_; }
    // Whether the run has played the frames or game seconds the options asked for (never, when
    // they asked for none).
    bool Done() const;
    // Ends the run: the summary line a recording keeps (printed when the run was recorded).
    void Finish();
    // Wall seconds of the last Step's parts: the game's frame, and the picture's CPU-side submission.
    struct StepTimes {
        double game = 0;
        double submit = 0;
    };
    const StepTimes& lastStepTimes() const { return times_; }

  private:
    double NextFrameTime();

    std::unique_ptr<engine::Runtime> rt_;
    engine::Window* window_ = nullptr;
    engine::render::RenderSystem* renderer_ = nullptr;
    engine::AudioDevice* audio_ = nullptr;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<RunRecorder> recorder_;
    std::unique_ptr<GhostRuns> ghost_;
    std::optional<long> maxFrames_;
    std::optional<double> maxSeconds_;
    long frames_ = 0;
    double fixedDt_ = 0;
    bool paused_ = false;
    bool listenerWasPaused_ = false;
    bool vsync_ = true;
    bool windowFailed_ = false;
    std::chrono::steady_clock::time_point last_;
    StepTimes times_;
};

// The windowed game until its window closes: 0; 1 when the content or the first scene cannot be
// started; 3 when no window or GL context can be had.
int RunWindowed(const Options& options);

}  // namespace brimstack
