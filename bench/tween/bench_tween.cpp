// Cost of the tween stage: 10,000 running tweens advanced per frame, and tweens made and finished
// in bulk (the coin-fly animation makes hundreds at once).
#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

std::vector<Transform*> MakeObjects(Runtime& rt, int n) {
    std::vector<Transform*> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(&rt.ActiveScene().CreateObject("T")->transform());
    return out;
}

// One frame with 10,000 moves (or a mix of moves, rotations, scales and shakes) running.
void BM_TweenStage(benchmark::State& state) {
    const bool mixed = state.range(0) != 0;
    Runtime rt;
    InstallTweens(rt);
    auto objects = MakeObjects(rt, 10000);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        Transform& t = *objects[i];
        tween::Tween h;
        switch (mixed ? i % 4 : 0) {
            case 0:
                h = tween::Move(t, {10, 0, 0}, 2.0f);
                break;
            case 1:
                h = tween::RotateLocal(t, Vec3(0, 360, 0), 2.0f, tween::Turn::EulerTo);
                break;
            case 2:
                h = tween::Scale(t, 2.0f, 2.0f);
                break;
            default:
                h = tween::Shake(t, tween::Channel::Position, 2.0f, 1.0f);
                break;
        }
        h.SetLoops(tween::kForever, tween::LoopMode::Yoyo);
    }
    rt.Frame(1.0 / 60);
    for (auto _ : state)
        rt.Frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TweenStage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 1,000 short tweens in sequences made, run to their end and swept.
void BM_MakeAndFinish(benchmark::State& state) {
    Runtime rt;
    InstallTweens(rt);
    auto objects = MakeObjects(rt, 1000);
    int landed = 0;
    for (auto _ : state) {
        for (Transform* t : objects) {
            tween::NewSequence()
                .AppendInterval(0.02f)
                .Append(tween::Move(*t, {1, 1, 0}, 0.05f))
                .Append(tween::Move(*t, {0, 0, 0}, 0.05f))
                .AppendCallback([&landed] { ++landed; });
        }
        rt.RunFrames(8, 1.0 / 60);
    }
    benchmark::DoNotOptimize(landed);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MakeAndFinish)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
