// Tween clock and lifetime: easings, endpoints, delays, loops, kills, time scale, bound targets,
// handles that outlive their tween, and callbacks that kill or create tweens.
#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using tween::Ease;

namespace {

// Checks when tweens advance, finish and die by stepping a runtime a known number of frames and
// comparing values, callback counts and handle states. Most tweens here go through a getter and a
// setter on a local variable captured by reference, so the test sees each write directly and can
// change the value in between. Time passes only while frames run, but Kill acts at once, so
// several tests read the state right after it and then step on to show that nothing more happens.
// Two tests also count heap allocations, which needs the allocation counter linked in.
constexpr double kDt = 1.0 / 60.0;

struct TweenTiming : ::testing::Test {
    TweenTiming() { InstallTweens(rt); }
    Runtime rt;
    GameObject* obj = rt.ActiveScene().CreateObject("Target");
    Transform& tr = obj->transform();
    void Step(int frames, double dt = kDt) { rt.RunFrames(frames, dt); }
    // Heap allocations of 100 frames that each call start(), after warmUp such frames have filled the
    // runtime's pool and the module's lists.
    template <class F>
    long HeapOfAHundredFrames(F start, int warmUp) {
        // The warm-up has to last longer than the tweens that start() makes. One is added each
        // frame, so the number alive keeps growing until the first ones end, and growth inside the
        // measured frames could allocate. The counter covers the calling thread alone, which makes
        // both the start() calls and the frames here.
        for (int i = 0; i < warmUp; ++i) {
            start();
            Step(1);
        }
        long before = brimtest::HeapAllocations();
        for (int i = 0; i < 100; ++i) {
            start();
            Step(1);
        }
        return brimtest::HeapAllocations() - before;
    }
};

// The In and Out forms of a curve mirror each other, so their midpoints add up to 1: InBounce
// 0.234375 and OutBounce 0.765625, InBack -0.0876975 and OutBack 1.0876975. The Back curves leave
// the range 0 to 1 on purpose.
TEST(TweenEasing, CurvesMatchTheirDefinitionsAtTheMidpoint) {
    struct Case {
        Ease ease;
        double expected;
    };
    const double s = std::sqrt(0.5);
    const Case cases[] = {
        {Ease::Linear, 0.5},          {Ease::InSine, 1 - s},      {Ease::OutSine, s},
        {Ease::InOutSine, 0.5},       {Ease::InQuad, 0.25},       {Ease::OutQuad, 0.75},
        {Ease::InOutQuad, 0.5},       {Ease::InCubic, 0.125},     {Ease::OutCubic, 0.875},
        {Ease::InOutCubic, 0.5},      {Ease::OutQuint, 0.96875},  {Ease::InQuint, 0.03125},
        {Ease::InBack, -0.0876975},   {Ease::OutBack, 1.0876975}, {Ease::OutBounce, 0.765625},
        {Ease::OutElastic, 1.015625}, {Ease::InOutBack, 0.5},     {Ease::InBounce, 0.234375},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(tween::Evaluate(c.ease, 0.5), c.expected, 1e-6) << tween::EaseName(c.ease);
    }
    // Quarter points tell In from Out from InOut.
    EXPECT_NEAR(tween::Evaluate(Ease::InOutQuad, 0.25), 0.125, 1e-9);
    // Each InOut curve is 0.5 at the midpoint, so a quarter point is needed to tell them apart.
    // Here the second half of the cubic gives 1 - 4 * 0.25^3 = 0.9375.
    EXPECT_NEAR(tween::Evaluate(Ease::InOutCubic, 0.75), 0.9375, 1e-9);
}

TEST(TweenEasing, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    // Walks the enum by number, which needs its values to run from 0 without gaps and InOutBounce
    // to be the last; an ease added after it would not be tested. Times past the end must hold at
    // 1, and names must parse back to the same ease.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        EXPECT_EQ(tween::Evaluate(e, 0.0f), 0.0f) << tween::EaseName(e);
        EXPECT_EQ(tween::Evaluate(e, 1.0f), 1.0f) << tween::EaseName(e);
        EXPECT_EQ(tween::Evaluate(e, 1.5f), 1.0f) << tween::EaseName(e);
        Ease parsed;
        ASSERT_TRUE(tween::ParseEase(tween::EaseName(e), parsed));
        EXPECT_EQ(parsed, e);
    }
    Ease unused;
    EXPECT_FALSE(tween::ParseEase("OutWobble", unused));
}

TEST_F(TweenTiming, MoveReachesItsEndExactlyAndCompletesOnce) {
    tr.SetPosition({0, 0, 0});
    int completes = 0;
    auto h = tween::Move(tr, {10, -4, 2}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    Step(30);
    EXPECT_NEAR(tr.position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(tr.position().y, -2.0f, 1e-4f);
    EXPECT_TRUE(h.IsActive());
    Step(30);
    EXPECT_EQ(tr.position(), Vec3(10, -4, 2));
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(h.IsActive());
    Step(10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTiming, DefaultEaseIsOutQuad) {
    float v = 0;
    tween::To([&] { return v; }, [&](float x) { v = x; }, 8.0f, 1.0f);
    Step(30);
    EXPECT_NEAR(v, 8.0f * 0.75f, 1e-4f);
    EXPECT_EQ(tween::kDefaultEase, Ease::OutQuad);
}

TEST_F(TweenTiming, ATweenMadeDuringAFrameStartsCountingInTheNextOne) {
    struct Starter : Behaviour {
        float value = 0;
        bool made = false;
        void OnFrame() override {
            if (made)
                return;
            made = true;
            tween::To([this] { return value; }, [this](float x) { value = x; }, 1.0f, 0.5f)
                .SetEase(Ease::Linear)
                .BindTo(this);
        }
    };
    auto* s = obj->AddComponent<Starter>();
    // With this frame counted, the tween would be 16 frames old at the next check and read 16/30 =
    // 0.533 instead of 0.5. The value stays at 0 until the frame after.
    Step(1);  // made here; this frame's time is not its own
    EXPECT_EQ(s->value, 0.0f);
    Step(15);
    EXPECT_NEAR(s->value, 0.5f, 1e-4f);
    Step(15);
    EXPECT_EQ(s->value, 1.0f);
}

TEST_F(TweenTiming, DelayWaitsAndStartValuesAreReadWhenItEnds) {
    float v = 0;
    bool started = false;
    tween::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetDelay(0.5f)
        .OnBegin([&] { started = true; });
    Step(20);
    EXPECT_FALSE(started);
    v = 6;  // moved by someone else during the delay
    Step(10);
    EXPECT_TRUE(started);
    EXPECT_NEAR(v, 6.0f, 1e-3f);
    // Half of the way from 6 to 10 is 8. Had the start been read when the tween was made, at 0,
    // the value would be 5 here.
    Step(30);
    EXPECT_NEAR(v, 8.0f, 1e-3f);
    Step(30);
    EXPECT_EQ(v, 10.0f);
}

// Expected values by hand, with cycles from 0 to 2. Yoyo at 1.25 s is a quarter of the way back, 2
// * 0.75 = 1.5, and an even number of loops ends at the start. Incremental adds a whole cycle each
// time, so at 2.5 s it stands at 2 + 2 + 1 = 5 and ends at 3 * 2 = 6.
TEST_F(TweenTiming, LoopModesAndCounts) {
    struct Case {
        tween::LoopMode mode;
        int loops;
        double at;       // seconds after start, 1 s cycles from 0 to 2
        float expected;  // value then
        float final;
    };
    const Case cases[] = {
        {tween::LoopMode::Restart, 3, 1.5, 1.0f, 2.0f},
        {tween::LoopMode::Yoyo, 2, 1.25, 1.5f, 0.0f},
        {tween::LoopMode::Yoyo, 3, 2.5, 1.0f, 2.0f},
        {tween::LoopMode::Incremental, 3, 2.5, 5.0f, 6.0f},
    };
    for (const Case& c : cases) {
        // A runtime for each case, so no tween or elapsed time carries over from the one before.
        Runtime local;
        InstallTweens(local);
        float v = 0;
        int loopEnds = 0, completes = 0;
        tween::To([&] { return v; }, [&](float x) { v = x; }, 2.0f, 1.0f)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.mode)
            .OnLoopComplete([&] { ++loopEnds; })
            .OnComplete([&] { ++completes; });
        local.RunFrames(static_cast<int>(std::lround(c.at * 60)), kDt);
        EXPECT_NEAR(v, c.expected, 1e-3f) << static_cast<int>(c.mode) << " x" << c.loops;
        local.RunFrames(60 * c.loops, kDt);
        EXPECT_EQ(v, c.final) << static_cast<int>(c.mode) << " x" << c.loops;
        EXPECT_EQ(loopEnds, c.loops);
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTiming, EndlessLoopsKeepGoingUntilKilled) {
    float v = 0;
    int loopEnds = 0;
    auto h = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
                 .SetLoops(tween::kForever)
                 .OnLoopComplete([&] { ++loopEnds; });
    Step(600);
    EXPECT_EQ(loopEnds, 20);
    EXPECT_EQ(h.LoopsDone(), 20);
    EXPECT_TRUE(h.IsActive());
    h.Kill();
    EXPECT_FALSE(h.IsActive());
    Step(60);
    EXPECT_EQ(loopEnds, 20);
}

TEST_F(TweenTiming, KillWithoutCompletingStopsWhereItIsWithNoCallbacks) {
    float v = 0;
    int updates = 0, completes = 0;
    auto h = tween::To([&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f)
                 .SetEase(Ease::Linear)
                 .OnUpdate([&] { ++updates; })
                 .OnComplete([&] { ++completes; });
    Step(30);
    h.Kill();
    // Read after the kill, so the check for 5, half of 10, also shows that killing did not move
    // the value to its end.
    const float at = v;
    const int updatesAtKill = updates;
    Step(60);
    EXPECT_NEAR(at, 5.0f, 1e-3f);
    EXPECT_EQ(v, at);
    EXPECT_EQ(updates, updatesAtKill);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTiming, KillCompletingJumpsToTheEndOfTheLastCycle) {
    float v = 0;
    int loopEnds = 0, completes = 0;
    float seenInUpdate = -1;
    auto h = tween::To([&] { return v; }, [&](float x) { v = x; }, 4.0f, 1.0f)
                 .SetLoops(4, tween::LoopMode::Incremental)
                 .OnUpdate([&] { seenInUpdate = v; })
                 .OnLoopComplete([&] { ++loopEnds; })
                 .OnComplete([&] { ++completes; });
    Step(90);  // in the second cycle
    EXPECT_EQ(loopEnds, 1);
    // The end of the last cycle is 4 * 4 = 16, although the tween was in its second. Loop ends go
    // from 1 to 2: the jump reports one loop end, not one for each cycle skipped. OnUpdate already
    // sees 16, so it runs after the value is written.
    h.Kill(true);
    EXPECT_EQ(v, 16.0f);
    EXPECT_EQ(seenInUpdate, 16.0f);
    EXPECT_EQ(loopEnds, 2);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);  // a dead handle does nothing
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTiming, KillCompletingADelayedCallRunsItOnce) {
    int calls = 0;
    auto h = tween::DelayedCall(5, [&] { ++calls; }).SetLoops(3);
    Step(1);
    // Three loops are set, but completing runs the function a single time. The 600 frames after it
    // pass the original 5 s and show that no loop was left behind.
    h.Kill(true);
    EXPECT_EQ(calls, 1);
    Step(600);
    EXPECT_EQ(calls, 1);
}

// What a level does all the time, a delayed call and a move bound to an object with a completion
// callback, started every frame: once the runtime's pool holds a level's worth, no heap is used.
TEST_F(TweenTiming, TweensAndDelayedCallsMadeInPlayTakeNoHeap) {
    int calls = 0, completes = 0;
    auto start = [&] {
        tween::DelayedCall(0.1f, [&calls] { ++calls; });
        tween::Move(tr, {1, 0, 0}, 0.1f).OnComplete([&completes] { ++completes; });
    };
    // Tweens of 0.1 s live about 6 frames, so 20 warm-up frames are plenty. The counts below prove
    // that the measured frames did real work; a tween that was dropped would cost no heap either.
    EXPECT_EQ(HeapOfAHundredFrames(start, 20), 0);
    EXPECT_GT(calls, 100);
    EXPECT_GT(completes, 100);
}

// The shapes game code makes in play: callbacks and colour accessors capturing object refs (which a
// std::function would box on the heap) and shakes.
TEST_F(TweenTiming, FadesShakesAndCallbacksHoldingRefsTakeNoHeap) {
    int completes = 0, fades = 0;
    Color color = Color::White();
    auto start = [&] {
        Ref<GameObject> self(obj), other(obj);
        tween::Shake(tr, tween::Channel::Scale, 0.8f, 1.0f).OnComplete([self, other, &completes] {
            if (self && other)
                ++completes;
        });
        tween::Fade([self, &color] { return self ? color : Color::White(); },
                    [self, &color, &fades](const Color& c) {
                        if (self) {
                            color = c;
                            ++fades;
                        }
                    },
                    0.0f, 0.1f)
            .BindTo(*obj);
    };
    // The shakes last 0.8 s, 48 frames, hence the longer warm-up of 60. Of the 160 started, about
    // 112 end within the run, which is why more than 100 completions can be asked for.
    EXPECT_EQ(HeapOfAHundredFrames(start, 60), 0);
    EXPECT_GT(completes, 100);
    EXPECT_GT(fades, 100);
}

// Tween callables: copies call the same thing, a moved-from one is empty, an empty std::function
// makes an empty one, and a callable too big for the buffer still works from the heap.
TEST(TweenSmallFunction, CopiesMovesEmptiesAndBigCallables) {
    // The counter is captured by reference, so f, its copy and the moved one share it: 1 + 10 =
    // 11, then 2 + 10 = 12, then 3 + 0 = 3. The calls have to stay in this order for the numbers
    // to hold. Reading f after the move is intended: it must be empty and throw when called.
    int hits = 0;
    tween::SmallFunction<int(int)> f = [&hits](int x) { return ++hits + x; };
    tween::SmallFunction<int(int)> copy = f;
    EXPECT_EQ(f(10), 11);
    EXPECT_EQ(copy(10), 12);
    tween::SmallFunction<int(int)> moved = std::move(f);
    EXPECT_FALSE(f);
    EXPECT_EQ(moved(0), 3);
    EXPECT_FALSE(tween::SmallFunction<void()>(std::function<void()>()));
    EXPECT_THROW(f(1), std::bad_function_call);

    // Seventeen longs, too large for the inline buffer. The static_assert stops the build if the
    // buffer grows enough to hold it, since the test would then no longer reach the heap path.
    // Clearing b before calling bcopy shows that the copy has storage of its own.
    struct Big {
        long pad[16] = {};
        long value = 7;
    };
    static_assert(!tween::SmallFunction<long()>::kFitsInline<Big>);
    Big big;
    tween::SmallFunction<long()> b = [big] { return big.value; };
    tween::SmallFunction<long()> bcopy = b;
    b = nullptr;
    EXPECT_FALSE(b);
    EXPECT_EQ(bcopy(), 7);
}

TEST_F(TweenTiming, KillByTargetReachesTheTweensOfItsObject) {
    tr.SetPosition({0, 0, 0});
    int completes = 0;
    tween::Move(tr, {1, 0, 0}, 1.0f).OnComplete([&] { ++completes; });
    tween::Scale(tr, 3.0f, 1.0f).OnComplete([&] { ++completes; });
    GameObject* other = rt.ActiveScene().CreateObject("Other");
    auto otherMove = tween::Move(other->transform(), {5, 0, 0}, 1.0f);
    Step(10);
    EXPECT_TRUE(tween::HasTweens(*obj));
    // Kill returns how many tweens it ended: the move and the scale, but not the other object's
    // move. Completing puts both at their end values and runs their callbacks inside this call.
    EXPECT_EQ(tween::Kill(*obj, true), 2);  // through the object, not only its transform
    EXPECT_EQ(tr.position(), Vec3(1, 0, 0));
    EXPECT_EQ(tr.localScale(), Vec3(3.0f));
    EXPECT_EQ(completes, 2);
    EXPECT_FALSE(tween::HasTweens(tr));
    EXPECT_TRUE(otherMove.IsActive());
    EXPECT_EQ(tween::Kill(other->transform()), 1);
    EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTiming, RealTimeDelayedCallsIgnoreATimeScaleOfZero) {
    Time::SetTimeScale(0);
    int realCalls = 0, gameCalls = 0;
    tween::DelayedCall(1.0f, [&] { ++realCalls; });  // real time unless told otherwise
    tween::DelayedCall(
        1.0f, [&] { ++gameCalls; }, /*ignoreTimeScale=*/false);
    float scaled = 0, unscaled = 0;
    tween::To([&] { return scaled; }, [&](float x) { scaled = x; }, 1.0f, 1.0f);
    tween::To([&] { return unscaled; }, [&](float x) { unscaled = x; }, 1.0f, 1.0f).IgnoreTimeScale();
    // 60 unscaled frames make up the full second, the last of them stepped separately to show that
    // the call is not early. Tweens that follow the time scale gain nothing at 0; later, at 0.5,
    // they need 120 frames for the same second.
    Step(59);
    EXPECT_EQ(realCalls, 0);
    Step(1);
    EXPECT_EQ(realCalls, 1);
    EXPECT_EQ(unscaled, 1.0f);
    EXPECT_EQ(gameCalls, 0);
    EXPECT_EQ(scaled, 0.0f);
    Time::SetTimeScale(0.5);
    Step(120);
    EXPECT_EQ(gameCalls, 1);
    EXPECT_EQ(scaled, 1.0f);
}

TEST_F(TweenTiming, SpeedBasedDurationFollowsTheDistance) {
    tr.SetPosition({0, 0, 0});
    bool done = false;
    tween::Move(tr, {0, 0, 20}, tween::AtSpeed(10)).SetEase(Ease::Linear).OnComplete([&] { done = true; });
    Step(60);
    EXPECT_NEAR(tr.position().z, 10.0f, 1e-3f);
    EXPECT_FALSE(done);
    Step(60);
    EXPECT_TRUE(done);
    // A full fade at 2 alpha units a second takes half a second and leaves the colour alone.
    Color c{0.2f, 0.4f, 0.6f, 1.0f};
    bool faded = false;
    tween::Fade([&] { return c; }, [&](const Color& x) { c = x; }, 0.0f, tween::AtSpeed(2))
        .SetEase(Ease::Linear)
        .OnComplete([&] { faded = true; });
    Step(15);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
    // The fade must read the colour afresh and change its alpha alone. Had it kept the colour from
    // its start, its next write would put red back to 0.2.
    c.r = 0.9f;  // changed by someone else meanwhile: kept
    Step(15);
    EXPECT_TRUE(faded);
    EXPECT_EQ(c, (Color{0.9f, 0.4f, 0.6f, 0.0f}));
}

TEST_F(TweenTiming, OnUpdateSeesTheFinalValue) {
    float shown = -1;
    float v = 0;
    tween::To([&] { return v; }, [&](float x) { v = x; }, 100.0f, 1.0f).OnUpdate([&] { shown = v; });
    Step(61);
    EXPECT_EQ(shown, 100.0f);
}

TEST_F(TweenTiming, ATweenOnADestroyedTargetDiesSilently) {
    tr.SetPosition({0, 0, 0});
    int callbacks = 0;
    auto h = tween::Move(tr, {10, 0, 0}, 1.0f)
                 .OnUpdate([&] { ++callbacks; })
                 .OnComplete([&] { ++callbacks; })
                 .OnLoopComplete([&] { ++callbacks; });
    Step(10);
    const int before = callbacks;
    // The handle has to be dead before another frame runs. The last Kill(true) then shows that
    // completing a dead tween runs no callback either.
    Destroy(obj);  // outside a frame: gone at once
    EXPECT_FALSE(h.IsActive());
    Step(120);
    EXPECT_EQ(callbacks, before);
    EXPECT_EQ(tween::ActiveCount(), 0);
    h.Kill(true);
    EXPECT_EQ(callbacks, before);
}

TEST_F(TweenTiming, ATweenBoundToABehaviourDiesWithIt) {
    struct Owner : Behaviour {
        float v = 0;
    };
    auto* owner = obj->AddComponent<Owner>();
    int calls = 0;
    // The function writes through a plain pointer to its owner, so it must not run once the owner
    // is gone. BindTo ties the two lifetimes together: the owner is destroyed in frame 30, while
    // the call is due at frame 60.
    auto call = tween::DelayedCall(1.0f, [owner, &calls] {
                    owner->v = 1;
                    ++calls;
                }).BindTo(owner);
    auto value =
        tween::To([owner] { return owner->v; }, [owner](float x) { owner->v = x; }, 5.0f, 2.0f).BindTo(owner);
    struct Killer : Behaviour {
        Object* victim = nullptr;
        int frames = 0;
        void OnFrame() override {
            if (++frames == 30)
                Destroy(victim);  // inside a frame: freed at its end
        }
    };
    GameObject* k = rt.ActiveScene().CreateObject("Killer");
    k->AddComponent<Killer>()->victim = owner;
    Step(31);
    EXPECT_FALSE(call.IsActive());
    EXPECT_FALSE(value.IsActive());
    Step(120);
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTiming, CallbacksMayKillTheirOwnTweenAndStartOthers) {
    // A delayed call whose function kills its own handle (a menu closing itself).
    tween::Tween self;
    int calls = 0;
    // The handle is declared before the call is made because the function refers to it. By the
    // time the function runs, 0.5 s later, it has been assigned and Kill reaches the tween whose
    // callback is still running.
    self = tween::DelayedCall(0.5f, [&] {
        ++calls;
        self.Kill();
    });
    // A loop callback that ends the tween and starts a new one.
    float v = 0;
    tween::Tween follow;
    tween::Tween looper;
    // At 0.25 s the callback ends its own endless tween and adds a new one while the module is in
    // the middle of its update. The new one reads its start then, at 1, and goes to -1, so 120
    // frames leave ample time for both.
    looper = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.25f)
                 .SetLoops(tween::kForever)
                 .OnLoopComplete([&] {
                     looper.Kill();
                     follow = tween::To([&] { return v; }, [&](float x) { v = x; }, -1.0f, 0.25f);
                 });
    Step(120);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(looper.IsActive());
    EXPECT_FALSE(follow.IsActive());
    EXPECT_EQ(v, -1.0f);
}

TEST_F(TweenTiming, PausedTweensHoldTheirPlace) {
    float v = 0;
    auto h = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Step(30);
    h.Pause();
    EXPECT_TRUE(h.IsPaused());
    // Time spent paused does not count: after these 60 frames the tween still needs the 30 frames
    // it had left.
    Step(60);
    EXPECT_NEAR(v, 0.5f, 1e-3f);
    h.Resume();
    Step(30);
    EXPECT_EQ(v, 1.0f);
}

TEST(TweenLifetime, EachRuntimeHasItsOwnTweensAndOldHandlesStayHarmless) {
    tween::Tween old;
    float v = 0;
    {
        // The runtime is destroyed at the end of this block, with the tween unfinished, while the
        // handle and the value live on outside it. Later calls on the handle, setters included,
        // must do nothing, and must not touch the second runtime.
        Runtime first;
        InstallTweens(first);
        old = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 10.0f);
        first.RunFrames(5, kDt);
        EXPECT_EQ(tween::ActiveCount(), 1);
    }
    EXPECT_FALSE(old.IsActive());
    old.Kill(true);
    old.SetEase(Ease::InBack).SetLoops(3);
    Runtime second;
    InstallTweens(second);
    EXPECT_EQ(tween::ActiveCount(), 0);
    second.RunFrames(5, kDt);
    const float frozen = v;
    second.RunFrames(5, kDt);
    EXPECT_EQ(v, frozen);
    tween::Tween empty;
    EXPECT_FALSE(empty.IsActive());
    empty.Kill(true);
}

// With cycles of no length, an endless loop would have no time at which to end, so the tween plays
// one cycle, reports one loop end and is removed despite kForever.
TEST_F(TweenTiming, ZeroLengthTweensPlayOneCycleAtOnce) {
    float v = 0;
    int loopEnds = 0;
    tween::To([&] { return v; }, [&](float x) { v = x; }, 3.0f, 0.0f)
        .SetLoops(tween::kForever)
        .OnLoopComplete([&] { ++loopEnds; });
    Step(3);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(loopEnds, 1);
    EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTiming, TimingSettingsAreFixedOnceStarted) {
    LogCapture log;
    float v = 0;
    auto h = tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Step(30);
    // Both settings come after the start, so they are refused with a warning and the tween ends at
    // frame 60 as first set up. Had five loops been accepted, it would still be active then.
    h.SetLoops(5).SetDelay(3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "loops"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "delay"));
    Step(30);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(v, 1.0f);
}

}  // namespace
