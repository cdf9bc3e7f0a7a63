// brimstack in a web page (the Emscripten build): the same game as the desktop window, with the browser
// owning the frame loop. Each animation frame runs one Runtime::Frame on the real clock and draws it;
// nothing waits or blocks. A hidden tab or a lost focus pauses the game and its sound, a lost WebGL
// context pauses it until the page reloads. Progress lives in the page's IndexedDB (engine/platform/
// WebPage.h). `index.html?autopilot&levels=N&seed=S` lets the built-in driver play N levels through the
// menus on the fixed 1/60 s frame of a headless run, and publishes the same summary as `--levels`
// (with `&fast` it plays as many frames as fit in part of each animation frame and draws the last).
// `&scene=Level_N&mode=M&car=NAME&seconds=S` plays one level instead, as `--scene` does, from a store
// holding only the control mode and the car. Every run is recorded as `--record` records it (the same
// file, which `brimstack --replay FILE` plays on the desktop); `brim_web_recording` gives the page a
// complete copy of it so far to download. `&ghost` drives the level's best won run beside the player
// (kept in the stored folder, next to the settings store).
// The page reads the live state through `brim_web_state` (window.brimstack.state() in
// web/brimstack-page.js).
#include "app/Autopilot.h"
#include "app/Game.h"
#include "app/Ghost.h"
#include "app/LevelRun.h"
#include "app/Replay.h"
#include "app/RunSummary.h"
#include "app/Session.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/platform/WebPage.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/services/SqliteSettingsStore.h"
#include "game/shop/ResourceManager.h"

#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace brimstack {

using namespace engine;

namespace {

// A whole number from the page's query, or `fallback` when absent or not a number.
template <class T>
T QueryNumber(std::string_view name, T fallback) {
    std::string text = web::QueryValue(name);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        if (!text.empty())
            std::fprintf(stderr, "brimstack: '%s=%s' is not a number; using %lld\n",
                         std::string(name).c_str(), text.c_str(), static_cast<long long>(fallback));
        return fallback;
    }
    return value;
}

// Running means of the frame's parts over the last second, for the page's report.
struct FrameTimes {
    double windowStart = 0;
    int frames = 0;
    double game = 0, draw = 0;
    double fps = 0, gameMs = 0, drawMs = 0;
    double longestGameMs = 0;  // the longest game part of a frame so far (a scene load's frame)
    double totalGameMs = 0;    // all game frames so far (several per animation frame in fast-forward)
    long gameFrames = 0;

    void Add(double now, double gameMs_, double drawMs_) {
        longestGameMs = std::max(longestGameMs, gameMs_);
        if (frames == 0 && windowStart == 0)
            windowStart = now;
        ++frames;
        game += gameMs_;
        draw += drawMs_;
        if (now - windowStart >= 1000.0) {
            fps = frames * 1000.0 / (now - windowStart);
            gameMs = game / frames;
            drawMs = draw / frames;
            windowStart = now;
            frames = 0;
            game = draw = 0;
        }
    }
};

// The share of an animation frame that fast-forward spends on game frames.
constexpr double kFastForwardMs = 80.0;

// The recording of this visit, in the page's memory (not its stored folder: it grows with play), and
// the complete copy of it the page downloads.
constexpr const char* kRecordingFile = "/tmp/brimstack-run.rec";
constexpr const char* kRecordingCopy = "/tmp/brimstack-run-copy.rec";

class WebGame {
  public:
    bool Start(std::string& error);
    void Step();
    void SetPageHidden(bool hidden) {
        pageHidden_ = hidden;
        UpdatePause();
    }
    void SetContextLost(bool lost) {
        contextLost_ = lost;
        UpdatePause();
    }
    std::string StateJson() const;
    // A complete recording of the run so far (its file's path), or empty with the reason on stderr.
    std::string SaveRecording();

  private:
    void UpdatePause();
    void FinishAutopilotRun();
    void FinishSceneRun();
    std::string SummaryLine() const;
    std::string EndRecording();

    std::unique_ptr<Runtime> rt_;
    Window* window_ = nullptr;
    render::RenderSystem* renderer_ = nullptr;
    AudioDevice* audio_ = nullptr;
    std::unique_ptr<GameSession> session_;
    std::unique_ptr<LevelRun> run_;
    std::unique_ptr<Autopilot> pilot_;
    std::unique_ptr<RunRecorder> recorder_;
    bool recordingDone_ = false;  // the run ended and its file is complete, ending with this line
    std::string finishedLine_;
    std::unique_ptr<GhostRuns> ghost_;
    int ghostsKept_ = 0;
    bool sceneRun_ = false;  // one level on the fixed frame, as --scene plays it
    long sceneFrames_ = 0, sceneFrameLimit_ = 0;
    bool summaryPublished_ = false;
    bool fastForward_ = false;
    std::vector<std::string> scenes_;  // the scenes played so far, in order
    double fixedDt_ = 0;
    double last_ = 0;
    bool paused_ = false;
    bool pageHidden_ = false;
    bool contextLost_ = false;
    bool listenerWasPaused_ = false;
    FrameTimes times_;
};

bool WebGame::Start(std::string& error) {
    Options o;
    o.dataDir = web::kStorageFolder;
    web::ViewportSize(o.windowWidth, o.windowHeight);
    bool autopilot = web::HasQueryFlag("autopilot");
    o.autopilot = autopilot;
    o.ghost = web::HasQueryFlag("ghost");
    if (autopilot) {
        o.scene = web::QueryValue("scene");
        o.levels = QueryNumber<int>("levels", 1);
    }
    sceneRun_ = !o.scene.empty();
    if (web::HasQueryFlag("seed") || autopilot)
        o.seed = QueryNumber<unsigned long long>("seed", 1);
    if (!PrepareRun(o, error))
        return false;
    Settings::Install(nullptr);
    if (sceneRun_) {
        // One level as the desktop's campaign runs play it: a store of the run's own holding only the
        // control mode and the car, so the player's progress is neither used nor changed.
        Settings::Install(std::make_unique<MemorySettingsStore>());
        if (web::HasQueryFlag("mode"))
            Settings::SetInt("controllerType", QueryNumber<int>("mode", 1));
        if (web::HasQueryFlag("car"))
            Settings::SetString("SelectedCarKeyName", web::QueryValue("car"));
    } else {
        // The page's store: the same SQLite file, stored again in IndexedDB after every write. (The
        // first store is closed before the second opens the file.)
        Settings::Install(std::make_unique<web::SyncedSettingsStore>(std::make_unique<SqliteSettingsStore>(
            std::filesystem::path(web::kStorageFolder) / "settings.db")));
    }
    // No analytics or attribution leave the page: they are recorded in memory only.
    Services::InstallRecorders();
    Services::InstallHaptics(std::make_unique<web::BrowserHaptics>());

    rt_ = std::make_unique<Runtime>();
    WindowOptions w;
    w.width = o.windowWidth;
    w.height = o.windowHeight;
    window_ = Window::Open(*rt_, w, error);
    if (!window_)
        return false;
    renderer_ = render::RenderSystem::Install(*rt_, error);
    if (!renderer_)
        return false;
    audio_ = &AudioDevice::Open(*rt_);
    // Scene loads are taken up in the frame that asks for them (built at once, as a virtual-clock run
    // builds them, not in slices of real time), so a replay of the recording meets them at the same
    // frames. The recorder keeps the settings as they were before the first scene started.
    rt_->waitForBackgroundLoads = true;
    recorder_ = std::make_unique<RunRecorder>(o, sceneRun_ ? "scene" : autopilot ? "levels" : "window");
    if (!StartGame(*rt_, o)) {
        error = "the first scene could not be started";
        return false;
    }
    if (std::string problem; !recorder_->Attach(*rt_, kRecordingFile, problem)) {
        std::fprintf(stderr, "brimstack: %s; the run goes on unrecorded\n", problem.c_str());
        recorder_.reset();
    }
    // A level run by the built-in driver drives through the session, as --scene's does.
    session_ = std::make_unique<GameSession>(*rt_, sceneRun_);
    if (autopilot) {
        // The headless run's frames: the fixed frame time.
        fixedDt_ = o.dt;
        fastForward_ = web::HasQueryFlag("fast");
        if (sceneRun_) {
            double seconds = QueryNumber<int>("seconds", 120);
            sceneFrameLimit_ = static_cast<long>(seconds / o.dt + 0.5);
        } else {
            run_ = std::make_unique<LevelRun>(*rt_, *o.levels);
            pilot_ = std::make_unique<Autopilot>(*rt_, true, o.seed.value_or(1));
        }
    }
    ghost_ = MakeGhost(*rt_, o, recorder_.get());
    scenes_.push_back(rt_->ActiveScene().name());
    last_ = emscripten_get_now();
    return true;
}

void WebGame::UpdatePause() {
    bool background = pageHidden_ || contextLost_ || !window_->focused();
    if (run_)
        background = contextLost_;  // the autopilot plays on, like the headless run it mirrors
    if (background == paused_)
        return;
    paused_ = background;
    // The game's own pause of its sound (a menu) is kept across the trip to the background.
    if (paused_)
        listenerWasPaused_ = AudioListener::pause();
    AudioListener::SetPause(paused_ || listenerWasPaused_);
    audio_->SetSuspended(paused_);
    last_ = emscripten_get_now();
}

void WebGame::Step() {
    window_->PumpEvents();
    UpdatePause();
    if (paused_)
        return;
    double start = emscripten_get_now();
    double dt = fixedDt_ > 0 ? fixedDt_ : (start - last_) / 1000.0;
    last_ = start;
    // Fast-forward plays game frames for part of each animation frame and draws the last of them.
    do {
        ++times_.gameFrames;
        bool recording = recorder_ && !recordingDone_;
        session_->BeforeFrame();
        rt_->Frame(recording ? recorder_->BeforeFrame(dt) : dt);
        session_->AfterFrame();
        if (rt_->ActiveScene().name() != scenes_.back())
            scenes_.push_back(rt_->ActiveScene().name());
        if (run_)
            run_->AfterFrame();
        if (ghost_) {
            ghost_->AfterFrame();
            if (ghost_->keptRuns() != ghostsKept_) {
                ghostsKept_ = ghost_->keptRuns();
                web::SyncStorage();
            }
        }
        if (recording)
            recorder_->AfterFrame();
        if (run_ && run_->Finished() && !summaryPublished_)
            FinishAutopilotRun();
        if (sceneRun_ && !summaryPublished_ && (++sceneFrames_ >= sceneFrameLimit_ || session_->Finished()))
            FinishSceneRun();
    } while (fastForward_ && !summaryPublished_ && emscripten_get_now() - start < kFastForwardMs);
    double drawStart = emscripten_get_now();
    renderer_->RenderFrame(window_->width(), window_->height());
    window_->Present();
    double end = emscripten_get_now();
    times_.totalGameMs += drawStart - start;
    times_.Add(end, drawStart - start, end - drawStart);
}

void WebGame::FinishAutopilotRun() {
    summaryPublished_ = true;
    std::string line = EndRecording();
    nlohmann::ordered_json s = run_->Summary();
    nlohmann::json session;
    session_->AddToSummary(session);
    s["states"] = session["states"];
    std::printf("%s\n", s.dump().c_str());
    web::Publish("summaryLine", nlohmann::json(line).dump());
    web::Publish("summary", s.dump());
}

void WebGame::FinishSceneRun() {
    summaryPublished_ = true;
    std::string line = EndRecording();
    std::printf("%s\n", line.c_str());
    web::Publish("summaryLine", nlohmann::json(line).dump());
    web::Publish("summary", line);
}

// Completes the run's file with the summary line, which it gives back.
std::string WebGame::EndRecording() {
    std::string line = SummaryLine();
    if (recorder_ && !recordingDone_) {
        recorder_->Finish(line);
        recordingDone_ = true;
        finishedLine_ = line;
    }
    return line;
}

// The summary line the desktop prints for the same run (and a replay of its recording prints).
std::string WebGame::SummaryLine() const {
    if (run_)
        return run_->Summary().dump();
    nlohmann::json s = RunSummary();
    session_->AddToSummary(s);
    return s.dump();
}

std::string WebGame::SaveRecording() {
    if (!recorder_) {
        std::fprintf(stderr, "brimstack: this run is not recorded\n");
        return {};
    }
    if (recordingDone_) {
        web::Publish("recordedSummary", nlohmann::json(finishedLine_).dump());
        return kRecordingFile;
    }
    std::string line = SummaryLine();
    if (std::string problem = recorder_->CopyTo(kRecordingCopy, line); !problem.empty()) {
        std::fprintf(stderr, "brimstack: %s\n", problem.c_str());
        return {};
    }
    // What a replay of the copy is to print.
    web::Publish("recordedSummary", nlohmann::json(line).dump());
    return kRecordingCopy;
}

std::string WebGame::StateJson() const {
    nlohmann::json s = RunSummary();
    session_->AddToSummary(s);
    s["scene"] = rt_->ActiveScene().name();
    s["scenes"] = scenes_;
    s["paused"] = paused_;
    s["contextLost"] = contextLost_;
    s["storedCoins"] = Settings::GetInt(Wrenfold::Utilities::ResourceManagers::ResourceKeys::Coin, 0);
    s["storagePersistent"] = web::StorageIsPersistent();
    s["screen"] = {window_->width(), window_->height()};
    s["fps"] = times_.fps;
    s["gameFrameMs"] = times_.gameMs;
    s["drawMs"] = times_.drawMs;
    s["longestGameFrameMs"] = times_.longestGameMs;
    s["gameMsPerFrame"] =
        times_.gameFrames > 0 ? times_.totalGameMs / static_cast<double>(times_.gameFrames) : 0.0;
    s["renderer"] = renderer_->glRenderer();
    s["summaryPublished"] = summaryPublished_;
    s["recordedFrames"] = recorder_ ? recorder_->frames() : 0;
    s["ghost"] = ghost_ && ghost_->ghost() != nullptr;
    return s.dump();
}

WebGame* game = nullptr;

void Frame() {
    game->Step();
}

}  // namespace
}  // namespace brimstack

extern "C" {

// Called by the page when its tab is hidden or shown (no animation frame runs while it is hidden, so the
// sound is paused here at once).
EMSCRIPTEN_KEEPALIVE void brim_web_visibility(int hidden) {
    if (brimstack::game)
        brimstack::game->SetPageHidden(hidden != 0);
}

// Called by the page when the WebGL context is lost (1) or restored (0).
EMSCRIPTEN_KEEPALIVE void brim_web_context_lost(int lost) {
    if (brimstack::game)
        brimstack::game->SetContextLost(lost != 0);
}

// The live state as JSON text (valid until the next call): level, state, route progress, stored coins,
// frame rate and the frame's split between the game and drawing.
EMSCRIPTEN_KEEPALIVE const char* brim_web_state() {
    static std::string text;
    text = brimstack::game ? brimstack::game->StateJson() : std::string("null");
    return text.c_str();
}

// Makes a complete recording of the run so far for the page to download; its path in the page's file
// system, or "" when there is none (the reason is on the console).
EMSCRIPTEN_KEEPALIVE const char* brim_web_recording() {
    static std::string path;
    path = brimstack::game ? brimstack::game->SaveRecording() : std::string();
    return path.c_str();
}
}

int main() {
    static brimstack::WebGame game;
    std::string error;
    if (!game.Start(error)) {
        std::fprintf(stderr, "brimstack: the game cannot start: %s\n", error.c_str());
        brimstack::web::Publish("startError", nlohmann::json(error).dump());
        return 3;
    }
    brimstack::game = &game;
    emscripten_set_main_loop(brimstack::Frame, 0, false);
    return 0;
}
