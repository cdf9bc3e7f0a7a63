/*
 * Runs the game in a desktop window on a loop that alternates a limit check with one step.
 * Starting builds the runtime, then the window, renderer and sound device on it, then the first
 * scene, and last the session, recorder and ghost that work on the running game. Each step pumps
 * window events, settles whether the game is in the background, advances the game by one frame
 * time and draws it. The recorder is optional, so its uses after startup are guarded by a null
 * check.
 */
#include "app/WindowedGame.h"

#include "app/Game.h"
#include "app/Ghost.h"
#include "app/Replay.h"
#include "app/RunSummary.h"
#include "app/Session.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/platform/ControllerHaptics.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/Services.h"

#include <cstdio>
#include <thread>

namespace brimstack {

using namespace engine;

WindowedGame::WindowedGame() = default;

// The session, recorder and ghost were built on the runtime, so they go before it. The explicit
// resets are needed because members are otherwise destroyed only after this body, which would run
// FinishRun with the runtime still alive.
WindowedGame::~WindowedGame() {
    recorder_.reset();
    ghost_.reset();
    session_.reset();
    rt_.reset();
    FinishRun();
}

bool WindowedGame::Start(const Options& o, bool offscreen, std::string& error) {
    windowFailed_ = false;
    if (!PrepareRun(o, error))
        return false;
    // From here until the renderer is installed, an early return leaves this flag set, which
    // RunWindowed turns into exit code 3 instead of 1.
    windowFailed_ = true;
    Services::InstallHaptics(std::make_unique<ControllerHaptics>());
    rt_ = std::make_unique<Runtime>();
    WindowOptions w;
    w.width = o.windowWidth;
    w.height = o.windowHeight;
    w.offscreen = offscreen;
    w.vsync = !offscreen;
    window_ = Window::Open(*rt_, w, error);
    if (!window_)
        return false;
    vsync_ = window_->vsync();
    renderer_ = render::RenderSystem::Install(*rt_, error);
    if (!renderer_)
        return false;
    windowFailed_ = false;
    audio_ = &AudioDevice::Open(*rt_);
    // A recorded run loads scenes at fixed frames, as a replay will, and keeps the settings as they
    // were before the first scene started.
    if (!o.record.empty()) {
        rt_->waitForBackgroundLoads = true;
        recorder_ = std::make_unique<RunRecorder>(o, "window");
    }
    if (!StartGame(*rt_, o)) {
        error = "the first scene could not be started";
        return false;
    }
    recorder_ = StartRecording(*rt_, o, std::move(recorder_));
    session_ = std::make_unique<GameSession>(*rt_, o.autopilot, true, o.seed.value_or(1));
    ghost_ = MakeGhost(*rt_, o, recorder_.get());
    maxFrames_ = o.frames;
    maxSeconds_ = o.seconds;
    last_ = std::chrono::steady_clock::now();
    return true;
}

double WindowedGame::NextFrameTime() {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last_).count();
    // Without vsync the frame cap holds the pace (60 unless the game set another rate).
    int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 60;
    // At 60 fps with 5 ms elapsed, this sleeps about 11.7 ms. The time is then measured again, so
    // a sleep that overruns is counted in the frame. A fixed frame time skips the wait.
    if (!vsync_ && fixedDt_ <= 0 && dt < 1.0 / fps) {
        std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / fps - dt));
        now = std::chrono::steady_clock::now();
        dt = std::chrono::duration<double>(now - last_).count();
    }
    last_ = now;
    return fixedDt_ > 0 ? fixedDt_ : dt;
}

bool WindowedGame::Step() {
    if (!window_->PumpEvents())
        return false;
    bool background = !window_->focused();
    if (background != paused_) {
        paused_ = background;
        // The game's own pause of its sound (a menu) is kept across the trip to the background.
        if (paused_)
            listenerWasPaused_ = AudioListener::pause();
        AudioListener::SetPause(paused_ || listenerWasPaused_);
        audio_->SetSuspended(paused_);
        // Restarts the clock on both transitions; otherwise the first frame after a pause would
        // get the whole time away as its frame time.
        last_ = std::chrono::steady_clock::now();
    }
    if (paused_) {
        if (fixedDt_ <= 0)  // on the real clock: sleep until the window comes back
            window_->WaitForEvents(100);
        // Paused steps return before the frame count, so they use up none of the frame limit.
        return true;
    }
    auto t0 = std::chrono::steady_clock::now();
    session_->BeforeFrame();
    double dt = NextFrameTime();
    rt_->Frame(recorder_ ? recorder_->BeforeFrame(dt) : dt);
    session_->AfterFrame();
    if (ghost_)
        ghost_->AfterFrame();
    if (recorder_)
        recorder_->AfterFrame();
    ++frames_;
    auto t1 = std::chrono::steady_clock::now();
    renderer_->RenderFrame(window_->width(), window_->height());
    window_->Present();
    times_.game = std::chrono::duration<double>(t1 - t0).count();
    times_.submit = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    return true;
}

bool WindowedGame::Done() const {
    // An unset limit never ends the run; with both set, whichever is reached first does.
    return (maxFrames_ && frames_ >= *maxFrames_) || (maxSeconds_ && rt_->clock().frameTime >= *maxSeconds_);
}

void WindowedGame::Finish() {
    if (!recorder_)
        return;
    nlohmann::json s = RunSummary();
    session_->AddToSummary(s);
    std::printf("%s\n", s.dump().c_str());
    recorder_->Finish(s.dump());
    // Dropping the recorder makes a second call do nothing.
    recorder_.reset();
}

int RunWindowed(const Options& o) {
    WindowedGame game;
    std::string error;
    if (!game.Start(o, false, error)) {
        if (!game.windowFailed()) {
            std::fprintf(stderr, "brimstack: %s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr,
                     "brimstack: no game window: %s; run with --headless (add --autopilot to let the "
                     "built-in driver play)\n",
                     error.c_str());
        return 3;
    }
    // The limit is tested before each step, so a limit of 0 frames plays none.
    while (!game.Done() && game.Step()) {
    }
    game.Finish();
    return 0;
}

}  // namespace brimstack
