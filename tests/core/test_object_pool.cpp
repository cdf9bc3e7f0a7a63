// Pooled copies of a template: handed out as fresh copies would be, back when destroyed, reused.
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/ObjectPool.h"
#include "tests/support/AllocationCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Exercises a pool that keeps copies of a template and lends them out: Take gives a copy the
// template's values and its creation calls, and destroying the copy returns it to the pool. The
// fixture builds a template with an inactive child and points gCalls at its own list, where Glow
// components note their lifecycle in order. Glow also spoils its field when disabled, so a copy
// handed out again shows whether it was reset. A template that holds a behaviour takes the other
// path, with plain copies that are freed.
std::vector<std::string>* gCalls = nullptr;

// A component (not a behaviour) that records its lifecycle and changes its own field while it lives.
struct Glow : Component {
    BRIM_TYPE(Glow)
    int strength = 0;
    // Stays -1 until OnCreate runs, then shows whether the field values were in place by that
    // time.
    int seenAtCreate = -1;
    static void Describe(Fields& f) { f.Field("strength", &Glow::strength); }
    void OnCreate() override {
        seenAtCreate = strength;
        if (gCalls)
            gCalls->push_back(gameObject()->name() + " create " + std::to_string(strength));
    }
    void OnEnable() override {
        if (gCalls)
            gCalls->push_back(gameObject()->name() + " enable");
    }
    void OnDisable() override {
        if (gCalls)
            gCalls->push_back(gameObject()->name() + " disable");
        strength = 99;  // a used copy ends changed
    }
    void OnDestroy() override {
        if (gCalls)
            gCalls->push_back(gameObject()->name() + " destroy");
    }
};

struct Ticker : Behaviour {
    BRIM_TYPE(Ticker)
};

class Pool : public ::testing::Test {
  protected:
    void SetUp() override {
        gCalls = &calls;
        tmpl = templates.CreateObject("Fx");
        tmpl->AddComponent<Glow>()->strength = 3;
        GameObject* child = templates.CreateObject("Spark", &tmpl->transform());
        child->AddComponent<Glow>()->strength = 5;
        child->SetActive(false);
    }
    // TearDown runs before the members go, and calls goes first of them, being declared last. A
    // hook that ran while the runtime goes must not write to a list that is gone.
    void TearDown() override { gCalls = nullptr; }
    Runtime rt;
    Scene templates{"Templates"};  // never attached: its objects receive no calls
    GameObject* tmpl = nullptr;
    std::vector<std::string> calls;
};

TEST_F(Pool, HandsOutCopiesAsFreshOnesAndTakesThemBackWhenDestroyed) {
    ObjectPool pool(*tmpl, 2);
    ASSERT_TRUE(pool.pooling());
    EXPECT_EQ(pool.available(), 2u);
    EXPECT_TRUE(calls.empty()) << "waiting copies are never created";

    GameObject* a = pool.Take(Vec3(1, 2, 3), Quat(1, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform().position(), Vec3(1, 2, 3));
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(calls, (std::vector<std::string>{"Fx create 3", "Fx enable"})) << "the inactive child waits";
    // Waking and moving the child gives the return something to undo: its OnDisable then leaves
    // strength at 99 as well.
    a->transform().GetChild(0)->gameObject()->SetActive(true);
    a->transform().GetChild(0)->gameObject()->transform().SetLocalPosition(Vec3(7, 0, 0));

    calls.clear();
    Destroy(a);  // outside a frame: back at once
    EXPECT_EQ(calls,
              (std::vector<std::string>{"Spark disable", "Spark destroy", "Fx disable", "Fx destroy"}));
    EXPECT_EQ(pool.available(), 2u);
    EXPECT_FALSE(a->IsDestroying());

    // The same copy again, from the template's values: fields, the child's activity and pose.
    calls.clear();
    // The log must not add allocations of its own. Clearing it kept room for the four entries to
    // come, and their texts are short enough for the string's inner buffer in the usual libraries.
    long before = brimtest::HeapAllocations();
    GameObject* again = pool.Take(Vec3(0), Quat(1, 0, 0, 0));
    GameObject* b = pool.Take(Vec3(0), Quat(1, 0, 0, 0));
    EXPECT_EQ(brimtest::HeapAllocations() - before, 0) << "handing out allocates nothing";
    EXPECT_EQ(again, a);
    EXPECT_NE(b, a);
    EXPECT_EQ(again->GetComponent<Glow>()->seenAtCreate, 3);
    GameObject* child = again->transform().GetChild(0)->gameObject();
    EXPECT_FALSE(child->activeSelf());
    EXPECT_EQ(child->transform().localPosition(), Vec3(0));
    EXPECT_EQ(child->GetComponent<Glow>()->strength, 5);
}

TEST_F(Pool, ReturnsAtTheFrameEndAfterALifetimeAndGrowsWhenDry) {
    ObjectPool pool(*tmpl, 1);
    GameObject* a = pool.Take(Vec3(0), Quat(1, 0, 0, 0), nullptr, 0.5f);
    rt.Frame(0.25);
    EXPECT_EQ(pool.inUse(), 1u);
    // 0.25 and 0.3 make 0.55, past the lifetime of 0.5.
    rt.Frame(0.3);
    EXPECT_EQ(pool.inUse(), 0u) << "back after its lifetime";
    EXPECT_FALSE(a->activeSelf());

    GameObject* b = pool.Take(Vec3(0), Quat(1, 0, 0, 0));
    Destroy(b, 0.1f);  // timed destruction hands it back too
    rt.Frame(0.2);
    EXPECT_EQ(pool.available(), 1u);

    GameObject* c = pool.Take(Vec3(0), Quat(1, 0, 0, 0));
    GameObject* d = pool.Take(Vec3(0), Quat(1, 0, 0, 0));  // dry: one more copy
    EXPECT_NE(c, d);
    EXPECT_EQ(pool.size(), 2u);
}

TEST_F(Pool, TemplatesWithBehavioursAreCopiedFreshInstead) {
    tmpl->AddComponent<Ticker>();
    ObjectPool pool(*tmpl, 3);
    EXPECT_FALSE(pool.pooling());
    EXPECT_EQ(pool.size(), 0u);
    // A Ref rather than a plain pointer, since this copy is freed and could not be asked
    // afterwards.
    Ref<GameObject> a = pool.Take(Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_TRUE(a);
    Destroy(a.get());
    EXPECT_FALSE(a) << "freed as any object";
}

}  // namespace
