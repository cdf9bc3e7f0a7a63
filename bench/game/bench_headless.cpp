// Headless speed of whole frames, as times real time on one core (game seconds per wall second), each
// against the bare Bullet step of the same shapes measured in the same run:
//  - Level_1, Level_17 (the longest) and Level_4 (the bonus level) played by the built-in driver (the
//    way `brimstack --headless --autopilot --scene NAME` plays them);
//  - a race-sized scene in a runtime with every engine module installed: the player car and 8 AI-sized
//    bodies on a 2 km road with 300 props, driven by a behaviour.
// Frames run in blocks, each compared with a warmed bare world started where ours was (see Compare).
// Also: loading the real Level_1 (its scene, templates, sounds and meshes) into a fresh runtime.
#include "app/Session.h"
#include "bench/support/BareMirror.h"
#include "bench/support/GameServices.h"
#include "bench/support/RaceScene.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace engine;
using namespace benchscene;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFramesPerBlock = 120;
constexpr int kBlocks = 30;

template <class F>
double Seconds(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs the blocks: frames(n) plays n frames of ours. At each block's start a bare world is made of our
// world's objects as they are then (shapes change as bodies are rebuilt, so the bare world, which
// shares our shapes, is stepped and let go before ours goes on), given our poses and velocities,
// warmed with as many steps as ours had before its first block, put back to our poses and velocities,
// and stepped as many physics steps as the block's frames hold; then ours plays the block. Both step
// the same situation from warm worlds; the ratio (per step) is taken block by block.
template <class Frames>
void Compare(benchmark::State& state, Runtime& rt, int warmSteps, Frames&& frames) {
    std::vector<double> ratios;
    double ours = 0, bareTime = 0, game = 0;
    std::uint64_t ourSteps = 0, bareSteps = 0;
    const double fixed = rt.clock().fixedDeltaTime;
    const auto dt = static_cast<float>(fixed);
    const auto blockSteps = static_cast<int>(std::lround(kFramesPerBlock * kFrame / fixed));
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b) {
            double s = 0;
            {
                BareMirror bare(*PhysicsWorld::Of(&rt.ActiveScene()));
                bare.TakeOver();
                for (int i = 0; i < warmSteps; ++i)
                    bare.Step(dt);
                bare.TakeOver();
                s = Seconds([&] {
                    for (int i = 0; i < blockSteps; ++i)
                        bare.Step(dt);
                });
            }
            std::uint64_t steps0 = rt.clock().physicsSteps;
            double t0 = rt.clock().frameTime;
            double a = Seconds([&] { frames(kFramesPerBlock); });
            auto steps = rt.clock().physicsSteps - steps0;
            game += rt.clock().frameTime - t0;
            ours += a;
            bareTime += s;
            ourSteps += steps;
            bareSteps += static_cast<std::uint64_t>(blockSteps);
            if (s > 0 && steps > 0)
                ratios.push_back((a / static_cast<double>(steps)) / (s / blockSteps));
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["x_real_time"] = game / ours;
    state.counters["bare_x_real_time"] = static_cast<double>(bareSteps) * fixed / bareTime;
    state.counters["frame_us"] = ours / (game / kFrame) * 1e6;
    state.counters["steps_ours"] = static_cast<double>(ourSteps);
    state.counters["steps_bare"] = static_cast<double>(bareSteps);
    state.counters["ratio_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["ratio_low"] = ratios.empty() ? 0 : ratios.front();
    state.counters["ratio_high"] = ratios.empty() ? 0 : ratios.back();
}

std::unique_ptr<Scene> ReadScene(const std::string& name) {
    auto doc = Resources::ReadJson("scenes/" + name);
    auto scene = std::make_unique<Scene>(name);
    SceneFile::Read(doc, *scene, name);
    return scene;
}

// A level played by the built-in driver, as `brimstack --headless --autopilot --scene NAME` plays it.
void LevelHeadless(benchmark::State& state, const char* name) {
    static GameServices services;
    Runtime rt;
    InstallGameRuntime(rt);
    rt.SetActiveScene(ReadScene(name));
    auto session = std::make_unique<brimstack::GameSession>(rt, true);
    auto frame = [&] {
        session->BeforeFrame();
        rt.Frame(kFrame);
        session->AfterFrame();
    };
    for (int i = 0; i < 180; ++i)  // start-up: the driver's first touch, the start move
        frame();
    auto warm = static_cast<int>(rt.clock().physicsSteps);
    Compare(state, rt, warm, [&](int n) {
        for (int i = 0; i < n; ++i)
            frame();
    });
}

void BM_Level1Headless(benchmark::State& state) {
    LevelHeadless(state, "Level_1");
}
BENCHMARK(BM_Level1Headless)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest level, with the most set pieces.
void BM_Level17Headless(benchmark::State& state) {
    LevelHeadless(state, "Level_17");
}
BENCHMARK(BM_Level17Headless)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bonus level: cubes cut into halves.
void BM_Level4Headless(benchmark::State& state) {
    LevelHeadless(state, "Level_4");
}
BENCHMARK(BM_Level4Headless)->Iterations(1)->Unit(benchmark::kMillisecond);

// The race scene's drivers, as a behaviour before each physics step.
struct RaceDriver : Behaviour {
    BRIM_TYPE(RaceDriver)
    Race* race = nullptr;
    static void Describe(Fields&) {}
    void OnPhysicsStep() override { race->Drive(); }
};

void BM_RaceSceneHeadless(benchmark::State& state) {
    static GameServices services;
    TypeRegistry::Register<RaceDriver>();
    Runtime rt;
    InstallGameRuntime(rt);
    Race race(rt.ActiveScene(), 8, 300);
    rt.ActiveScene().CreateObject("Drivers")->AddComponent<RaceDriver>()->race = &race;
    for (int i = 0; i < 180; ++i)
        rt.Frame(kFrame);
    Compare(state, rt, static_cast<int>(rt.clock().physicsSteps), [&](int n) {
        for (int i = 0; i < n; ++i)
            rt.Frame(kFrame);
    });
}
BENCHMARK(BM_RaceSceneHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real first level from its files into a fresh runtime: scene, templates, sounds, meshes, the
// start of every component (one frame).
void BM_LoadLevel1(benchmark::State& state) {
    static GameServices services;
    for (auto _ : state) {
        Runtime rt;
        InstallGameRuntime(rt);
        rt.SetActiveScene(ReadScene("Level_1"));
        rt.Frame(kFrame);
        benchmark::DoNotOptimize(rt.ActiveScene().ObjectCount());
    }
}
BENCHMARK(BM_LoadLevel1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
