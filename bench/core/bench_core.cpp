// Runtime core costs: frame dispatch over many live behaviours, and loading a large scene file.
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// The load both benchmarks share. It overrides the frame, physics step and after-frame hooks but
// does next to nothing in them, so the time measured is mostly the engine's dispatch.
struct Spinner : Behaviour {
    BRIM_TYPE(Spinner)
    float speed = 1;
    float angle = 0;
    static void Describe(Fields& f);
    void OnFrame() override { angle += speed * Time::DeltaTime(); }
    // Subtracting zero leaves the angle as it is; only OnFrame turns it.
    void OnPhysicsStep() override { angle -= 0.0f; }
    void OnAfterFrame() override {}
};

}  // namespace

#include "engine/core/Fields.h"

void Spinner::Describe(Fields& f) {
    f.Field("speed", &Spinner::speed);
}

namespace {

// One frame (with one physics step) over n live behaviours; reported per behaviour.
void BM_FrameDispatch(benchmark::State& state) {
    Log::SetStderrEnabled(false);
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        rt.ActiveScene().CreateObject("S")->AddComponent<Spinner>();
    rt.Frame(0.02);  // starts
    for (auto _ : state)
        rt.Frame(0.02);
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Behaviour updates over all iterations, turned into a rate and inverted, give seconds per
    // behaviour per frame: a 200 microsecond frame over 10,000 behaviours gives 2e-8, that is 20
    // ns.
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Builds groups of five, a root with four children, so 5000 makes 1,000 roots; a count that is not
// a multiple of five is rounded down (7 gives 5 objects).
Json MakeScene(int objects) {
    // The scene names its components by type string, so Spinner is registered before the text is
    // read.
    TypeRegistry::Register<Spinner>();
    Json list = Json::array();
    for (int i = 0; i < objects / 5; ++i) {
        Json root = {{"name", "Prop" + std::to_string(i)},
                     {"position", {i * 1.0, 0, 2.0}},
                     {"rotation", {0, i % 360, 0}},
                     {"components", Json::array({Json{{"type", "Spinner"}, {"speed", 2.0}}})}};
        Json children = Json::array();
        for (int c = 0; c < 4; ++c) {
            // Parts leave out speed, so only the roots carry a field value to read.
            children.push_back({{"name", "Part" + std::to_string(c)},
                                {"position", {0, c, 0}},
                                {"components", Json::array({Json{{"type", "Spinner"}}})}});
        }
        root["children"] = children;
        list.push_back(root);
    }
    return Json{{"kind", "scene"}, {"objects", list}};
}

// Parsing the file text and building 5,000 objects into a scene, then activating them.
void BM_LoadScene(benchmark::State& state) {
    Log::SetStderrEnabled(false);
    Runtime rt;
    // Built once outside the loop, so generating the text is not timed while parsing it is.
    std::string text = MakeScene(static_cast<int>(state.range(0))).dump();
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>("Big");
        SceneFile::Read(Json::parse(text), *scene, "big.json");
        // The runtime takes ownership, so each iteration builds a new scene.
        rt.SetActiveScene(std::move(scene));
        benchmark::DoNotOptimize(rt.ActiveScene().ObjectCount());
    }
}
BENCHMARK(BM_LoadScene)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
