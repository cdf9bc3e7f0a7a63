// The race level headless: Level_2 played by the built-in driver from the first touch to the end, with
// its eight AI cars (five rivals, two traffic cars, an ambulance) and without them; and one frame of
// the race split into the AI behaviours' share and the whole frame (physics step included).
#include "app/Session.h"
#include "engine/core/Engine.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/manager/LevelManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Wrenfold::Brimstack::AIController;
using Wrenfold::Brimstack::Manager::LevelManager;

struct Services {
    Services() {
        engine::Log::SetStderrEnabled(false);
        engine::Settings::Install(std::make_unique<engine::MemorySettingsStore>());
        engine::Services::InstallRecorders();
        engine::Resources::SetRoot(BRIM_CONTENT_DIR);
        RegisterGameTypes();
    }
};

void StartLevel2(engine::Runtime& rt) {
    static Services services;
    InstallGameRuntime(rt);
    if (!rt.LoadScene("Level_2"))
        throw std::runtime_error("Level_2 did not load");
}

void RemoveAICars() {
    for (auto* ai : engine::FindObjectsOfType<AIController>(true))
        engine::Destroy(ai->gameObject());
}

// The whole race, the way `brimstack --headless --scene Level_2 --autopilot` plays it. Only the frames
// are timed (the level loads outside the clock); x_real_time is game seconds per timed wall second.
void Race(benchmark::State& state, bool withAI) {
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        engine::Runtime rt;
        StartLevel2(rt);
        if (!withAI)
            RemoveAICars();
        brimstack::GameSession session(rt, true);
        double start = rt.clock().frameTime;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 150 * 60 && !session.Finished(); ++i) {
            session.BeforeFrame();
            rt.Frame(1.0 / 60);
            session.AfterFrame();
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        wallSeconds += wall;
        gameSeconds += rt.clock().frameTime - start;
    }
    state.counters["x_real_time"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
}

void BM_RaceLevel2(benchmark::State& state) {
    Race(state, true);
}
void BM_RaceLevel2WithoutAICars(benchmark::State& state) {
    Race(state, false);
}

// The race under way: every AI car woken and driving for a few seconds beside the idle player car.
struct RaceUnderWay {
    engine::Runtime rt;
    std::vector<AIController*> cars;
    RaceUnderWay() {
        StartLevel2(rt);
        LevelManager::Instance()->currentState = LevelManager::State::Playing;
        for (auto* ai : engine::FindObjectsOfType<AIController>(true)) {
            ai->Activate(true);
            cars.push_back(ai);
        }
        rt.RunFrames(300, 1.0 / 60);
    }
};

// One frame's worth of AI work for all cars: controllers and route followers each frame, drivers
// each physics step (one step per frame at 50 steps a second).
void BM_AIBehavioursPerFrame(benchmark::State& state) {
    RaceUnderWay race;
    for (auto _ : state) {
        for (AIController* ai : race.cars) {
            ai->GetComponent<CarDriver>()->OnPhysicsStep();
            ai->GetComponent<CarDriverAI>()->OnFrame();
            ai->OnFrame();
        }
    }
    state.counters["cars"] = static_cast<double>(race.cars.size());
}

// One whole frame of the same race (with its physics step), for comparison.
void BM_RaceFrame(benchmark::State& state) {
    RaceUnderWay race;
    for (auto _ : state)
        race.rt.Frame(0.02);
}

}  // namespace

BENCHMARK(BM_RaceLevel2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_RaceLevel2WithoutAICars)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_AIBehavioursPerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK_MAIN();
