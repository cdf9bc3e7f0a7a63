// What recording adds to a frame: Level_1 played by the built-in driver, the same frames with and
// without the recorder, alternating runs from the same start (same warm-up, seed and step count).
// Replaying is timed as a whole process against the run it was recorded from (see RESULTS.md).
#include "app/Game.h"
#include "app/Options.h"
#include "app/Replay.h"
#include "app/Session.h"

#include "engine/core/Engine.h"
#include "engine/services/Services.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using namespace engine;

constexpr int kFrames = 3600;  // a minute of play after the start
constexpr double kFrame = 1.0 / 60.0;

double PlayLevel1(bool record, const std::filesystem::path& folder) {
    brimstack::Options o;
    o.scene = "Level_1";
    o.autopilot = true;
    o.seed = 1;
    o.dataDir = (folder / (record ? "recorded" : "plain")).string();
    std::filesystem::remove_all(o.dataDir);
    if (record)
        o.record = (folder / "run.rec").string();
    if (std::string error; !brimstack::PrepareRun(o, error))
        std::abort();
    double seconds = 0;
    {
        Runtime rt;
        rt.waitForBackgroundLoads = true;
        std::unique_ptr<brimstack::RunRecorder> rec;
        if (record)
            rec = std::make_unique<brimstack::RunRecorder>(o, "scene");
        if (!brimstack::StartGame(rt, o))
            std::abort();
        rec = brimstack::StartRecording(rt, o, std::move(rec));
        brimstack::GameSession session(rt, true);
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            session.BeforeFrame();
            rt.Frame(rec ? rec->BeforeFrame(kFrame) : kFrame);
            session.AfterFrame();
            if (rec)
                rec->AfterFrame();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rec)
            rec->Finish("{}");
    }
    brimstack::FinishRun();
    return seconds;
}

void BM_Level1RecordingCost(benchmark::State& state) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "brim-bench-replay";
    std::filesystem::create_directories(folder);
    PlayLevel1(false, folder);  // warm-up: content read and caches filled for both sides
    std::vector<double> ratios;
    double plain = 0, recorded = 0;
    for (auto _ : state) {
        // Pairs in alternating order, so a drift of the machine's speed falls on both sides.
        bool recordFirst = ratios.size() % 2 == 1;
        double a = PlayLevel1(recordFirst, folder);
        double b = PlayLevel1(!recordFirst, folder);
        double p = recordFirst ? b : a, r = recordFirst ? a : b;
        plain += p;
        recorded += r;
        ratios.push_back(r / p);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["plain_ms_per_frame"] = plain * 1e3 / (kFrames * state.iterations());
    state.counters["recorded_ms_per_frame"] = recorded * 1e3 / (kFrames * state.iterations());
    state.counters["cost_percent_median"] = (ratios[ratios.size() / 2] - 1.0) * 100.0;
    state.counters["file_kb_per_minute"] =
        static_cast<double>(std::filesystem::file_size(folder / "run.rec")) / 1024.0;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Level1RecordingCost)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
