// Particle systems: emission counts over time and in bursts, lifetimes, looping and duration, stop
// semantics, stop actions, the time scale, and play-on-create.
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Runs particle systems in a runtime stepped at 1/60 s and compares emission totals, live counts
// and state flags with values worked out from rate, duration and lifetime. Make builds a system on
// an object that is switched on last; a test then sets fields, starts or stops the system and
// usually advances the shared runtime before checking. The running total of emitted particles and
// the count of live ones are separate measures, because deaths lower only the second. Expected
// totals come from time steps, so changing the step can move a birth across a check.
constexpr double kDt = 1.0 / 60;

struct Particles : ::testing::Test {
    Runtime rt;
    void SetUp() override {
        RegisterFxTypes();
        InstallFx(rt);
    }
    // The object is inactive while the component is added, so playOnCreate is already set when
    // activation acts on it. The returned system sits on an active object and waits for Play
    // unless true was passed.
    ParticleSystem* Make(bool playOnCreate = false) {
        GameObject* o = CreateObject("Fx");
        o->SetActive(false);  // set up before it comes alive, as content does
        auto* p = o->AddComponent<ParticleSystem>();
        p->playOnCreate = playOnCreate;
        o->SetActive(true);
        return p;
    }
};

TEST_F(Particles, EmissionCountsOverTimeAndBursts) {
    // A burst lists its time, count, repeats and interval. Five particles from 0.1 s, three times,
    // 0.2 s apart, fire at 0.1, 0.3 and 0.5 s and give 15. With a 1 s cycle, a burst of 7 at 0.5 s
    // fires at 0.5 and 1.5 s within 2.2 s and gives 14. Zero repeats means no limit within the
    // cycle: four bursts per second, so 8 in 2 s. A 0.5 s start delay holds back rate and burst
    // alike, leaving 1 s for 10 + 4.
    struct Case {
        const char* name;
        float rate;
        std::vector<ParticleBurst> bursts;
        float duration;
        bool looping;
        float startDelay;
        double seconds;
        std::uint64_t emitted;
    } cases[] = {
        {"rate only", 10, {}, 5, true, 0, 1.0, 10},
        {"fractional rate accumulates", 2.5f, {}, 5, true, 0, 2.0, 5},
        {"burst at start", 0, {{0, 30, 1, 0.01f}}, 5, true, 0, kDt, 30},
        {"repeated burst", 0, {{0.1f, 5, 3, 0.2f}}, 5, true, 0, 1.0, 15},
        {"burst repeats each cycle", 0, {{0.5f, 7, 1, 0.01f}}, 1, true, 0, 2.2, 14},
        {"endless burst cycles", 0, {{0, 1, 0, 0.25f}}, 1, true, 0, 2.0, 8},
        {"non-looping stops emitting", 20, {}, 0.5f, false, 0, 3.0, 10},
        {"start delay", 10, {{0, 4, 1, 0.01f}}, 5, true, 0.5f, 1.5, 14},
    };
    for (const Case& c : cases) {
        ParticleSystem* p = Make();
        p->SetEmissionRateOverTime(c.rate);
        p->bursts = c.bursts;
        p->duration = c.duration;
        p->looping = c.looping;
        p->startDelay = c.startDelay;
        p->startLifetime = 0.2f;
        p->Play();
        rt.RunSeconds(c.seconds, kDt);
        EXPECT_EQ(p->totalEmitted(), c.emitted) << c.name;
        // The rows share one runtime, so each system is removed before the next row runs.
        Destroy(p->gameObject());
    }
}

TEST_F(Particles, LifetimeLimitsTheLiveCount) {
    ParticleSystem* p = Make();
    p->SetEmissionRateOverTime(30);
    p->startLifetime = 0.5f;
    p->Play();
    rt.RunSeconds(2.0, kDt);
    EXPECT_EQ(p->totalEmitted(), 60u);
    // At 30 per second and 0.5 s of life about 15 are alive; the margin of one allows for a birth
    // or death on a frame boundary.
    EXPECT_NEAR(p->particleCount(), 15, 1);
    p->maxParticles = 5;
    // The live particles are dropped first, so the new cap is tested from empty. Without it the
    // count would climb back to about 15.
    p->Clear();
    rt.RunSeconds(1.0, kDt);
    EXPECT_EQ(p->particleCount(), 5);
}

TEST_F(Particles, ParticlesMoveAlongTheObjectsUpAxis) {
    ParticleSystem* p = Make();
    // With no cone angle the particle leaves exactly along the up axis, so its end point can be
    // computed: 2 units/s for 0.5 s moves it from (1, 0, 0) to (1, 0, 1).
    p->shapeAngle = 0;
    p->startSpeed = 2;
    p->transform()->SetPosition({1, 0, 0});
    p->transform()->SetEulerAngles({90, 0, 0});  // up turned to forward
    p->Emit(1);
    rt.RunSeconds(0.5, kDt);
    ASSERT_EQ(p->particleCount(), 1);
    Vec3 at = p->particles()[0].position;
    EXPECT_NEAR(at.x, 1, 1e-3);
    EXPECT_NEAR(at.y, 0, 1e-3);
    EXPECT_NEAR(at.z, 1, 1e-3);
}

TEST_F(Particles, StopEndsEmissionAtOnceAndParticlesFinish) {
    ParticleSystem* p = Make();
    p->SetEmissionRateOverTime(60);
    p->startLifetime = 0.5f;
    p->Play();
    rt.RunSeconds(1.0, kDt);
    p->Stop();
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->isEmitting());
    EXPECT_FALSE(p->isStopped());  // particles still alive
    std::uint64_t emitted = p->totalEmitted();
    rt.RunSeconds(0.25, kDt);
    EXPECT_EQ(p->totalEmitted(), emitted);
    EXPECT_GT(p->particleCount(), 0);
    // Together with the 0.25 s above this makes 0.55 s, just past the 0.5 s lifetime of the
    // youngest particle.
    rt.RunSeconds(0.3, kDt);
    EXPECT_TRUE(p->isStopped());
    // Playing again restarts the cycle.
    p->Play();
    EXPECT_TRUE(p->isPlaying());
    // Clearing removes the live particles within the call, so the system counts as stopped without
    // another frame.
    p->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(p->particleCount(), 0);
    EXPECT_TRUE(p->isStopped());
}

TEST_F(Particles, NonLoopingSystemPlaysUntilItsLastParticleDies) {
    ParticleSystem* p = Make();
    p->looping = false;
    p->duration = 0.5f;
    p->startLifetime = 1.0f;
    p->bursts = {{0, 10, 1, 0.01f}};
    p->SetEmissionRateOverTime(0);
    p->Play();
    // Emission ended at 0.5 s, but the burst from time 0 lives until 1.0 s. At 0.9 s the system
    // still plays; at 1.1 s it is done.
    rt.RunSeconds(0.9, kDt);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_FALSE(p->isEmitting());
    rt.RunSeconds(0.2, kDt);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isStopped());
}

TEST_F(Particles, StopActionsRunWhenTheSystemIsDone) {
    ParticleSystem* destroyed = Make();
    destroyed->stopAction = ParticleStopAction::Destroy;
    destroyed->looping = false;
    destroyed->duration = 0.2f;
    destroyed->startLifetime = 0.2f;
    destroyed->Play();
    // The Ref turns false once the object is destroyed, so it can be tested afterwards where a raw
    // pointer would dangle.
    Ref<GameObject> gone(destroyed->gameObject());

    ParticleSystem* disabled = Make();
    disabled->stopAction = ParticleStopAction::Disable;
    disabled->startLifetime = 0.1f;
    disabled->Play();
    Ref<GameObject> hidden(disabled->gameObject());

    // At 0.3 s the 0.2 s emission window is over, but particles born near its end live until about
    // 0.4 s, so the stop action has to wait.
    rt.RunSeconds(0.3, kDt);
    EXPECT_TRUE(gone);  // its particles are still alive
    EXPECT_TRUE(hidden->activeSelf());
    disabled->Stop();
    rt.RunSeconds(0.5, kDt);
    EXPECT_FALSE(gone);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->activeSelf());
}

TEST_F(Particles, ScaledTimeHoldsEmissionUnlessUnscaled) {
    ParticleSystem* scaled = Make();
    ParticleSystem* unscaled = Make();
    unscaled->useUnscaledTime = true;
    for (auto* p : {scaled, unscaled}) {
        p->SetEmissionRateOverTime(10);
        p->Play();
    }
    Time::SetTimeScale(0);
    // Frames still pass at time scale 0, so the unscaled system sees a full second and emits 10.
    rt.RunSeconds(1.0, kDt);
    Time::SetTimeScale(1);
    EXPECT_EQ(scaled->totalEmitted(), 0u);
    EXPECT_EQ(unscaled->totalEmitted(), 10u);
}

TEST_F(Particles, PlayCoversChildrenAndPlayOnCreateStartsCopies) {
    ParticleSystem* parent = Make();
    GameObject* child = CreateObject("Child", parent->transform());
    auto* c = child->AddComponent<ParticleSystem>();
    // Puts the child in a known stopped state, whatever its defaults did when it was added to an
    // active object.
    c->Stop();
    ASSERT_FALSE(c->isPlaying());
    parent->Play();
    EXPECT_TRUE(c->isPlaying());
    // Passing false limits the stop to this system, while Play above reached the child too.
    parent->Stop(false);
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_TRUE(c->isPlaying());

    ParticleSystem* autoPlay = Make(true);
    EXPECT_TRUE(autoPlay->isPlaying());
    autoPlay->gameObject()->SetActive(false);
    EXPECT_FALSE(autoPlay->isPlaying());
    autoPlay->gameObject()->SetActive(true);
    EXPECT_TRUE(autoPlay->isPlaying());
}

TEST_F(Particles, RateChangesApplyFromTheNextFrameAndEmitWorksWhenStopped) {
    ParticleSystem* p = Make();
    p->SetEmissionRateOverTime(10);
    p->startLifetime = 5;
    p->Play();
    rt.RunSeconds(1.0, kDt);
    p->SetEmissionRateOverTime(60);
    rt.RunSeconds(0.5, kDt);
    // 10 in the first second plus 60 × 0.5 = 30 at the new rate.
    EXPECT_EQ(p->totalEmitted(), 40u);
    p->SetEmissionRateOverTime(-5);
    EXPECT_EQ(p->emissionRateOverTime(), 0);
    p->Stop();
    // Emit adds to the total directly, without needing a playing system or a rate above zero.
    p->Emit(3);
    EXPECT_EQ(p->totalEmitted(), 43u);
    p->Pause();
    EXPECT_FALSE(p->isPaused());  // only a playing system pauses
    p->Play();
    p->Pause();
    EXPECT_TRUE(p->isPaused());
    rt.RunSeconds(1.0, kDt);
    EXPECT_EQ(p->totalEmitted(), 43u);
}

}  // namespace
