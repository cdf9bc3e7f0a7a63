// The physics step of a race-sized scene (a 2 km road mesh, a player car on four wheels, AI-sized
// cars, static props of which a third are trigger volumes) through our world, against the same
// shapes in a bare Bullet world (bench/support/BareMirror.h) with the same wheel rays. Swept over 1,
// 8 and 32 AI cars and 300 and 3,000 props.
//
// Honest pairs: both worlds start from the same reset, step the same fixed number of steps with the
// same driving rules (the player's throttle, the AI cars pushed at 8 m/s, lane and end-of-road
// resets), and the ratio is taken pair by pair over runs that alternate which world goes first.
#include "bench/support/BareMirror.h"
#include "bench/support/RaceScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace engine;
using namespace benchscene;

namespace {

constexpr int kStepsPerRun = 250;  // 5 s of game time
constexpr int kPairs = 12;

struct Worlds {
    Runtime rt;
    PhysicsWorld* world = nullptr;
    std::unique_ptr<Race> race;
    std::unique_ptr<BareMirror> bare;
    btRigidBody* bareCar = nullptr;
    std::vector<btRigidBody*> bareAi;

    Worlds(int aiCars, int props) {
        Log::SetStderrEnabled(false);
        InstallPhysics(rt);
        PhysicsSettings::ResetToDefaults();
        world = PhysicsWorld::Of(&rt.ActiveScene());
        race = std::make_unique<Race>(rt.ActiveScene(), aiCars, props);
        world->SyncTransforms();
        bare = std::make_unique<BareMirror>(*world);
        bareCar = bare->Find(race->car);
        for (Rigidbody* rb : race->ai)
            bareAi.push_back(bare->Find(rb));
    }

    void Reset() {
        race->Reset();
        world->SyncTransforms();  // the teleports go into Bullet now
        bare->TakeOver();
    }

    void StepOurs() {
        race->Drive();
        world->Step(kDt);
    }

    // The same rules for the bare world: motor force on the rear wheels' share, the speed held where
    // ours settles (no tyre model here), lane and end-of-road resets, the AI cars pushed.
    void StepBare() {
        btTransform pose = bareCar->getWorldTransform();
        btVector3 p = pose.getOrigin();
        if (std::abs(p.x()) > 1.0f || p.z() > kRoadLength - 100) {
            bareCar->setWorldTransform(btTransform(
                btQuaternion::getIdentity(), btVector3(0, p.y(), p.z() > kRoadLength - 100 ? 10.0f : p.z())));
        }
        btVector3 fwd = pose.getBasis().getColumn(2);
        float speed = bareCar->getLinearVelocity().dot(fwd);
        if (speed < 15)
            bareCar->applyCentralImpulse(fwd * (2 * 300 / kRadius) * kDt);
        else
            bareCar->applyCentralImpulse(-fwd * (speed - 15) * 150.0f);
        for (std::size_t i = 0; i < bareAi.size(); ++i) {
            btRigidBody* b = bareAi[i];
            btVector3 v = b->getLinearVelocity();
            b->setLinearVelocity(btVector3(v.x(), v.y(), 8.0f));
            if (b->getWorldTransform().getOrigin().z() > kRoadLength - 100) {
                Vec3 s = AiCarStart(static_cast<int>(i) % 2);
                b->setWorldTransform(
                    btTransform(b->getWorldTransform().getRotation(), btVector3(s.x, s.y, s.z)));
            }
            b->activate();
        }
        bare->Step(kDt);
    }
};

template <class F>
double Seconds(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PhysicsStep(benchmark::State& state) {
    const int aiCars = static_cast<int>(state.range(0));
    const int props = static_cast<int>(state.range(1));
    Worlds w(aiCars, props);
    std::vector<double> ratios;
    double ours = 0, bare = 0;
    for (auto _ : state) {
        ratios.clear();
        ours = bare = 0;
        for (int pair = 0; pair < kPairs; ++pair) {
            auto runOurs = [&] {
                w.Reset();
                return Seconds([&] {
                    for (int i = 0; i < kStepsPerRun; ++i)
                        w.StepOurs();
                });
            };
            auto runBare = [&] {
                w.Reset();
                return Seconds([&] {
                    for (int i = 0; i < kStepsPerRun; ++i)
                        w.StepBare();
                });
            };
            double a = 0, b = 0;
            if (pair % 2 == 0) {
                a = runOurs();
                b = runBare();
            } else {
                b = runBare();
                a = runOurs();
            }
            ours += a;
            bare += b;
            ratios.push_back(a / b);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const double steps = static_cast<double>(kPairs) * kStepsPerRun;
    state.counters["ours_us_per_step"] = ours / steps * 1e6;
    state.counters["bare_us_per_step"] = bare / steps * 1e6;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_low"] = ratios.front();
    state.counters["ratio_high"] = ratios.back();
    state.counters["car_speed"] = glm::length(w.race->car->velocity());
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"ai_cars", "props"})
    ->ArgsProduct({{1, 8, 32}, {300, 3000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
