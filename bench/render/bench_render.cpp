// One rendered frame of Level_1 at 540x960 on the offscreen driver (Mesa's software renderer here),
// with the on-screen controls drawn, while the built-in driver plays: median and p99 frame time and
// the draw calls. The game's own frame runs outside the timed part. Then the resident memory of the
// windowed game (window, renderer, sound device, the level) after 60 s of play, waiting for the GPU
// after each frame, with the frame's time split into the game's frame, the CPU-side submission of the
// picture and the wait for the GPU, and the frames a second that makes.
#include "app/Game.h"
#include "app/Session.h"
#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/Services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A data folder of this process's own, so two runs side by side never share (or delete) one store.
std::filesystem::path DataDir(const char* what) {
    return std::filesystem::temp_directory_path() /
           ("brimstack-bench-" + std::string(what) + "-" + std::to_string(static_cast<long>(getpid())));
}

// A "VmRSS:"-style line of /proc/self/status in MiB.
double StatusMiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word) {
        if (word == key) {
            double kb = 0;
            in >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

// Sixty seconds of the game in its window on fixed 1/60 s frames, the built-in driver playing (run
// first, so nothing else has grown the process yet).
void BM_WindowedGameMemoryAfter60s(benchmark::State& state) {
    auto data = DataDir("window");
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        brimstack::Options o;
        o.scene = "Level_1";
        o.dataDir = data.string();
        o.seed = 1;
        o.autopilot = true;
        brimstack::WindowedGame game;
        std::string error;
        if (!game.Start(o, true, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        game.SetFixedFrameTime(1.0 / 60);
        // Each frame waits for the GPU before the next, so no queue of unrendered frames grows.
        std::vector<double> frameMs;
        double gameMs = 0, submitMs = 0, waitMs = 0;
        for (int i = 0; i < 60 * 60; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            game.Step();
            auto t1 = std::chrono::steady_clock::now();
            engine::render::RenderSystem::Finish();
            auto t2 = std::chrono::steady_clock::now();
            gameMs += game.lastStepTimes().game * 1000;
            submitMs += game.lastStepTimes().submit * 1000;
            waitMs += std::chrono::duration<double>(t2 - t1).count() * 1000;
            frameMs.push_back(std::chrono::duration<double>(t2 - t0).count() * 1000);
        }
        std::sort(frameMs.begin(), frameMs.end());
        double n = static_cast<double>(frameMs.size());
        state.counters["rss_mb"] = StatusMiB("VmRSS:");
        state.counters["peak_rss_mb"] = StatusMiB("VmHWM:");
        double totalMs = 0;
        for (double ms : frameMs)
            totalMs += ms;
        state.counters["frame_median_ms"] = frameMs[frameMs.size() / 2];
        state.counters["frame_p99_ms"] = frameMs[frameMs.size() * 99 / 100];
        state.counters["frames_per_second"] = n / (totalMs / 1000);
        state.counters["game_ms"] = gameMs / n;
        state.counters["submit_ms"] = submitMs / n;
        state.counters["gpu_wait_ms"] = waitMs / n;
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_WindowedGameMemoryAfter60s)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Level1Frame(benchmark::State& state) {
    int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    auto data = DataDir("render");
    std::filesystem::remove_all(data);
    brimstack::Options o;
    o.scene = "Level_1";
    o.dataDir = data.string();
    o.seed = 1;
    std::string error;
    if (!brimstack::PrepareRun(o, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Runtime rt;
    engine::WindowOptions w;
    w.offscreen = true;
    w.width = width;
    w.height = height;
    w.vsync = false;
    engine::Window* window = engine::Window::Open(rt, w, error);
    engine::render::RenderSystem* r = window ? engine::render::RenderSystem::Install(rt, error) : nullptr;
    if (!r || !brimstack::StartGame(rt, o)) {
        state.SkipWithError(error.empty() ? "Level_1 could not start" : error.c_str());
        return;
    }
    brimstack::GameSession session(rt, true);
    auto frame = [&] {
        session.BeforeFrame();
        rt.Frame(1.0 / 60);
        session.AfterFrame();
    };
    for (int i = 0; i < 120; ++i)  // into the drive
        frame();
    std::vector<double> ms;
    double draws = 0, submitMs = 0;
    for (auto _ : state) {
        frame();
        auto t0 = std::chrono::steady_clock::now();
        r->RenderFrame(window->width(), window->height());
        submitMs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1000;
        engine::render::RenderSystem::Finish();
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        ms.push_back(s * 1000);
        draws += r->stats().drawCalls;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["draw_calls"] = draws / static_cast<double>(ms.size());
    state.counters["triangles"] = r->stats().triangles;
    state.counters["submit_ms"] = submitMs / static_cast<double>(ms.size());
    state.SetLabel(r->glRenderer());
    engine::Services::Shutdown();
    std::filesystem::remove_all(data);
}
// A phone-sized window, and a tiny one that shows what is not pixel work.
BENCHMARK(BM_Level1Frame)
    ->Args({540, 960})
    ->Args({54, 96})
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
