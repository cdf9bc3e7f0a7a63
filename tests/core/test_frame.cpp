// The frame: callback order, time scale against physics steps, routines and delayed calls.
#include "engine/core/Engine.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Shared log of callback names in call order. Behaviours and stage hooks append to it, and a test
// clears it just before the stretch it wants to check, so a comparison covers the whole sequence
// and an extra call fails as surely as a lost one.
std::vector<std::string> gCalls;

struct Recorder : Behaviour {
    std::string tag;
    void OnCreate() override { gCalls.push_back(tag + ":create"); }
    void OnEnable() override { gCalls.push_back(tag + ":enable"); }
    // Plants one routine and one zero-delay call from inside the first frame, so the log shows
    // where each runs relative to the frame callbacks.
    void OnStart() override {
        gCalls.push_back(tag + ":start");
        StartRoutine(Routine_());
        Invoke("late", 0.0f, [this] { gCalls.push_back(this->tag + ":invoke"); });
    }
    void OnPhysicsStep() override { gCalls.push_back(tag + ":physics"); }
    void OnFrame() override { gCalls.push_back(tag + ":frame"); }
    void OnAfterFrame() override { gCalls.push_back(tag + ":after"); }
    void OnDisable() override { gCalls.push_back(tag + ":disable"); }
    void OnDestroy() override { gCalls.push_back(tag + ":destroy"); }
    Routine Routine_() {
        gCalls.push_back(tag + ":routine0");
        // Splits the routine across two frames: the entry above is logged while StartRoutine runs,
        // the one below when the next frame resumes it.
        co_await Wait::NextFrame();
        gCalls.push_back(tag + ":routine1");
    }
};

TEST(Frame, CallbackOrderIsFixed) {
    Runtime rt;
    gCalls.clear();
    rt.AddStageHook(FrameStage::Input, [] { gCalls.push_back("input"); });
    rt.AddStageHook(FrameStage::Tweens, [] { gCalls.push_back("tweens"); });
    rt.AddStageHook(FrameStage::AfterFrame, [] { gCalls.push_back("afterStage"); });
    GameObject* o = rt.ActiveScene().CreateObject("A");
    auto* r = o->AddComponent<Recorder>();
    // Create and enable run inside AddComponent, before the caller can set a tag, hence the empty
    // prefix.
    EXPECT_EQ(gCalls, (std::vector<std::string>{":create", ":enable"}));
    r->tag = "";
    gCalls.clear();
    rt.Frame(0.02);  // exactly one physics step
    // Start comes ahead of the first physics step, and the routine's first part runs inside it.
    // The zero-delay call does not run where it is made: it waits until after OnFrame, still in
    // the same frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"input", ":start", ":routine0", ":physics", ":frame",
                                                ":invoke", "tweens", ":after", "afterStage"}));
    gCalls.clear();
    rt.Frame(0.02);
    // Start does not repeat, and the routine resumes between OnFrame and the tweens stage.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"input", ":physics", ":frame", ":routine1", "tweens",
                                                ":after", "afterStage"}));
    gCalls.clear();
    Destroy(o);
    EXPECT_EQ(gCalls, (std::vector<std::string>{":disable", ":destroy"}));  // outside a frame: at once
}

TEST(Frame, InactiveObjectsAndDisabledBehavioursGetNoFrameCalls) {
    Runtime rt;
    GameObject* o = rt.ActiveScene().CreateObject("A");
    o->SetActive(false);
    gCalls.clear();
    // On an inactive object even OnCreate is held back until activation, so here the tag is set in
    // time to show up in the create entry.
    auto* r = o->AddComponent<Recorder>();
    r->tag = "r";
    rt.Frame(0.02);
    EXPECT_TRUE(gCalls.empty());
    o->SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r:create", "r:enable"}));
    // Disabled before any frame has run while active, so OnStart is still owed when it is enabled
    // again below.
    r->SetEnabled(false);
    EXPECT_EQ(gCalls.back(), "r:disable");
    gCalls.clear();
    rt.Frame(0.02);
    EXPECT_TRUE(gCalls.empty()) << "a disabled behaviour gets no frame calls";
    r->SetEnabled(true);
    rt.Frame(0.02);
    EXPECT_EQ(gCalls[0], "r:enable");
    EXPECT_EQ(gCalls[1], "r:start");  // start waits until the first frame it is enabled in
}

struct StepCounter : Behaviour {
    int steps = 0, frames = 0;
    void OnPhysicsStep() override { ++steps; }
    void OnFrame() override { ++frames; }
};

TEST(Frame, TimeScaleDrivesPhysicsSteps) {
    struct Case {
        double scale;
        int frames;
        int expectedSteps;
    };
    // Expected steps are frames / 60 * scale / 0.02. For scale 2, 30 frames make 0.5 s, scaled to
    // 1 s, so 50 steps; that is more steps than frames, so some frames must run two. At scale 0 no
    // step runs, yet OnFrame is still called once per frame.
    for (Case c : {Case{1.0, 60, 50}, Case{0.1, 120, 10}, Case{0.0, 60, 0}, Case{2.0, 30, 50}}) {
        Runtime rt;
        auto* s = rt.ActiveScene().CreateObject("S")->AddComponent<StepCounter>();
        Time::SetTimeScale(static_cast<float>(c.scale));
        rt.RunFrames(c.frames, 1.0 / 60);
        EXPECT_EQ(s->steps, c.expectedSteps) << "time scale " << c.scale;
        EXPECT_EQ(s->frames, c.frames);
    }
}

TEST(Frame, FrameTimeIsCappedAndScaled) {
    Runtime rt;
    Time::SetTimeScale(0.5f);
    rt.Frame(1.0);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f);
    // The cap of 1/3 s applies before the scale: 1.0 becomes 1/3, then half of that is 1/6.
    // Scaling first would give 0.5, capped to 1/3. Unscaled and real time keep the full second.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.5f / 3.0f);
    EXPECT_FLOAT_EQ(Time::RealTime(), 1.0f);
    EXPECT_EQ(Time::FrameCount(), 1u);
}

struct Waiter : Behaviour {
    std::vector<std::string> log;
    Routine Scaled() {
        co_await Wait::Seconds(1.0);
        // Logging the frame number pins the exact frame on which the wait ends, so a wait that is
        // one frame early or late fails the test.
        log.push_back("scaled@" + std::to_string(Time::FrameCount()));
    }
    Routine Real() {
        co_await Wait::RealSeconds(1.0);
        log.push_back("real@" + std::to_string(Time::FrameCount()));
    }
    Routine Outer() {
        log.push_back("outer0");
        co_await Inner();
        log.push_back("outer1");
    }
    Routine Inner() {
        log.push_back("inner0");
        co_await Wait::NextFrame();
        log.push_back("inner1");
    }
};

TEST(Routines, ScaledAndRealWaitsUnderTimeScale) {
    Runtime rt;
    auto* w = rt.ActiveScene().CreateObject("W")->AddComponent<Waiter>();
    Time::SetTimeScale(0.5f);
    w->StartRoutine(w->Scaled());
    w->StartRoutine(w->Real());
    w->Invoke("named", 1.0f, [w] { w->log.push_back("invoke@" + std::to_string(Time::FrameCount())); });
    rt.RunFrames(130, 0.02);
    // 1 real second = 50 frames of 0.02; 1 scaled second at 0.5 = 100 frames.
    EXPECT_EQ(w->log, (std::vector<std::string>{"real@50", "scaled@100", "invoke@100"}));
}

TEST(Routines, NestedRoutineRunsToItsEndFirst) {
    Runtime rt;
    auto* w = rt.ActiveScene().CreateObject("W")->AddComponent<Waiter>();
    w->StartRoutine(w->Outer());
    // StartRoutine runs the body at once, through the nested call, up to the first real suspension
    // in Inner.
    EXPECT_EQ(w->log, (std::vector<std::string>{"outer0", "inner0"}));
    rt.Frame(0.02);
    // One frame is enough for both entries: when Inner ends, Outer goes on in that same frame
    // rather than waiting for another.
    EXPECT_EQ(w->log, (std::vector<std::string>{"outer0", "inner0", "inner1", "outer1"}));
}

TEST(Routines, StopWithOwnerDeactivationAndDestruction) {
    Runtime rt;
    GameObject* o = rt.ActiveScene().CreateObject("W");
    auto* w = o->AddComponent<Waiter>();
    w->StartRoutine(w->Scaled());
    // Reactivating does not bring the routine back: the 100 frames below cover 2 s, twice its
    // wait, and the log stays empty.
    o->SetActive(false);
    o->SetActive(true);
    rt.RunFrames(100, 0.02);
    EXPECT_TRUE(w->log.empty()) << "deactivating the object stops its routines";
    w->StartRoutine(w->Scaled());
    w->SetEnabled(false);  // disabling alone does not
    // 60 frames of 0.02 make 1.2 s, just past the 1 s wait, so the routine finishes while its
    // behaviour is still disabled.
    rt.RunFrames(60, 0.02);
    EXPECT_EQ(w->log.size(), 1u);
}

TEST(DelayedCalls, CancelByNameAndRepeat) {
    Runtime rt;
    auto* w = rt.ActiveScene().CreateObject("W")->AddComponent<Waiter>();
    int a = 0, b = 0;
    w->Invoke("a", 0.1f, [&] { ++a; });
    w->InvokeRepeating("b", 0.1f, 0.1f, [&] { ++b; });
    EXPECT_TRUE(w->IsInvoking("a"));
    w->CancelInvoke("a");
    EXPECT_FALSE(w->IsInvoking("a"));
    rt.RunFrames(50, 0.01);  // 0.5 s: repeats at 0.1, 0.2, 0.3, 0.4, 0.5
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);
    // Ties a name to a callable so that Invoke can be given the name alone; the zero delay then
    // runs it in the next frame.
    w->DefineMethod("Named", [&] { a = 42; });
    w->Invoke("Named", 0.0f);
    rt.Frame(0.01);
    EXPECT_EQ(a, 42);
}

// Work a level does all the time: a routine that waits on a child routine, and a delayed call with a
// name past the string's own room, started every frame.
struct Busy : Behaviour {
    int done = 0, calls = 0;
    void OnFrame() override {
        // Each routine lasts about six frames of 0.01 s (one for Inner, five for the wait), so
        // several are alive at once and their storage has to be reused as they finish.
        StartRoutine(Outer(Time::FrameCount()));
        Invoke("AfterTheWheelsSettleDown", 0.05f, [this] { ++calls; });
    }
    Routine Outer(std::uint64_t frame) {
        // The array is read after both waits, so it must live in the coroutine frame, which makes
        // that frame larger. The frame count is already 1 in the first frame, so the later test
        // for > 0 counts every routine that finishes.
        double locals[8] = {static_cast<double>(frame)};
        co_await Inner();
        co_await Wait::Seconds(0.05);
        done += locals[0] > 0 ? 1 : 0;
    }
    Routine Inner() { co_await Wait::NextFrame(); }
};

TEST(Routines, RoutinesAndDelayedCallsInPlayTakeNoHeap) {
    Runtime rt;
    auto* b = rt.ActiveScene().CreateObject("Busy")->AddComponent<Busy>();
    // Ten frames outlast the roughly six that a routine lives, so finished ones are already being
    // replaced when counting starts.
    rt.RunFrames(10, 0.01);  // the pools reach what the level needs at once
    long before = brimtest::HeapAllocations();
    rt.RunFrames(200, 0.01);
    EXPECT_EQ(brimtest::HeapAllocations() - before, 0);
    // Guards against passing because nothing ran. 210 are started and only the last few are still
    // waiting at the end, so 150 is a loose lower bound.
    EXPECT_GT(b->done, 150);
    EXPECT_GT(b->calls, 150);
}

TEST(Routines, AFrameMayOutliveItsRuntime) {
    // Declared outside the block so that it outlives the runtime. The coroutine refers to a Waiter
    // that is gone by then, so it may be checked and released but not resumed.
    Routine kept;
    {
        Runtime rt;
        auto* w = rt.ActiveScene().CreateObject("W")->AddComponent<Waiter>();
        kept = w->Outer();  // made in the runtime's pool, never started
    }
    EXPECT_TRUE(kept.Valid());
    kept = Routine();  // goes back to the pool, which then goes itself
    EXPECT_FALSE(kept.Valid());
}

TEST(Events, OrderRemovalAndOwnerLifetime) {
    Runtime rt;
    Event<int> e;
    std::vector<std::string> got;
    GameObject* owner = rt.ActiveScene().CreateObject("Owner");
    auto s1 = e.Subscribe([&](int v) { got.push_back("a" + std::to_string(v)); });
    // The returned subscription is dropped on purpose: this handler's life is tied to the owner
    // object, and destroying the owner removes it.
    e.Subscribe(*owner, [&](int v) { got.push_back("b" + std::to_string(v)); });
    Subscription self;
    // Captures self by reference because it is assigned only after Subscribe returns; a copy taken
    // here would still be the empty one.
    self = e.Subscribe([&](int v) {
        got.push_back("c" + std::to_string(v));
        e.Unsubscribe(self);  // removing itself while raised
    });
    e(1);
    e(2);
    e.Unsubscribe(s1);
    Destroy(owner);
    e(3);
    // The handlers run in the order they subscribed. c is missing from the second raise because it
    // removed itself during the first, and by the third a was unsubscribed and b went with its
    // owner, so nothing is logged.
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2"}));
    Event<> empty;
    empty();  // raising with no subscriber does nothing
}

}  // namespace

namespace {
// Two modules that record the order in which their runtime tears them down.
std::vector<std::string>* gTeardown = nullptr;
struct EarlyModule final : engine::RuntimeModule {
    static constexpr engine::ModuleSlot kSlot = engine::ModuleSlot::Physics;
    // Appears in quotes in the ModuleError text, which the test below searches for.
    static constexpr const char* kName = "early";
    int value = 0;
    // Uses the pointer unchecked, so gTeardown must be set before a runtime holding this module is
    // destroyed.
    ~EarlyModule() override { gTeardown->push_back("early"); }
};
struct LateModule final : engine::RuntimeModule {
    static constexpr engine::ModuleSlot kSlot = engine::ModuleSlot::Render;
    static constexpr const char* kName = "late";
    ~LateModule() override { gTeardown->push_back("late"); }
};
}  // namespace

TEST(Modules, OneSlotPerModuleTornDownInReverseSlotOrder) {
    std::vector<std::string> teardown;
    gTeardown = &teardown;
    {
        Runtime rt;
        // Two ways to ask for a module that is not installed: FindModule answers null, Module
        // throws.
        EXPECT_EQ(rt.FindModule<EarlyModule>(), nullptr);
        EXPECT_THROW(rt.Module<EarlyModule>(), engine::ModuleError);
        // Installed against slot order on purpose. Teardown by reverse installation would give
        // early, late; the expected late, early can only come from the slots.
        rt.InstallModule<LateModule>();
        EarlyModule& m = rt.InstallModule<EarlyModule>();
        m.value = 7;
        EXPECT_EQ(rt.InstallModule<EarlyModule>().value, 7);  // installing again keeps the one there
        EXPECT_EQ(&engine::RequireModule<EarlyModule>(), &m);
    }
    EXPECT_EQ(teardown, (std::vector<std::string>{"late", "early"}));
    try {
        // The block above has ended and taken its runtime with it, so this free function has none
        // to look in and must throw, naming the module it wanted.
        engine::RequireModule<EarlyModule>();
        FAIL() << "no runtime must be an error";
    } catch (const engine::ModuleError& e) {
        EXPECT_NE(std::string(e.what()).find("'early'"), std::string::npos);
    }
    // The vector is local to this test, so the global must not keep pointing at it.
    gTeardown = nullptr;
}
