// Type tests on the frame's path: FastCast answers as dynamic_cast does (also on repeat, through a
// second base, for const pointers), and a behaviour class's per-frame callbacks are known from it.
#include "engine/core/Engine.h"
#include "engine/core/TypeTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Not a Component, so a cast from Component* to this type can't be settled from the static types;
// it depends on the object's real class.
struct Listener {
    virtual ~Listener() = default;
    virtual int Heard() const { return 1; }
};
struct Plain : Component {};
struct Both : Behaviour, Listener {
    int x = 7;
};
struct FrameOnly : Behaviour {
    void OnFrame() override {}
};
// Overrides only the physics callback itself and inherits OnFrame, so its call mask must also
// count overrides made in a base class: frame | physics step.
struct AddsPhysics : FrameOnly {
    void OnPhysicsStep() override {}
};
struct Hidden : Behaviour {
  private:
    void OnAfterFrame() override {}
};
// OnStart is not one of the per-frame callbacks, so overriding it alone must leave the mask at 0.
struct Nothing : Behaviour {
    void OnStart() override {}
};

TEST(FastCast, AnswersAsDynamicCastEveryTime) {
    Runtime rt;
    GameObject* o = rt.ActiveScene().CreateObject("O");
    // The mix gives each cast target below at least one match and one miss. Both must stay at
    // index 1, which is read again after the loop.
    std::vector<Component*> all{o->AddComponent<Plain>(), o->AddComponent<Both>(),
                                o->AddComponent<FrameOnly>(), &o->transform()};
    for (int round = 0; round < 3; ++round) {  // the first answer is worked out, later ones remembered
        for (Component* c : all) {
            EXPECT_EQ(FastCast<Behaviour>(c), dynamic_cast<Behaviour*>(c));
            EXPECT_EQ(c->AsBehaviour(), dynamic_cast<Behaviour*>(c));
            EXPECT_EQ(FastCast<Listener>(c), dynamic_cast<Listener*>(c));  // a second base: another address
            EXPECT_EQ(FastCast<Transform>(c), dynamic_cast<Transform*>(c));
            const Component* k = c;
            EXPECT_EQ(FastCast<FrameOnly>(k), dynamic_cast<const FrameOnly*>(k));
        }
    }
    // Calling through the result shows that the pointer was moved to the Listener part of Both;
    // the Component address reused unchanged would not be a valid Listener.
    Listener* l = FastCast<Listener>(all[1]);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Heard(), 1);
    EXPECT_EQ(FastCast<Behaviour>(static_cast<Component*>(nullptr)), nullptr);
    EXPECT_EQ(o->GetComponent<Listener>(), l);
}

TEST(BehaviourCalls, KnownFromTheClass) {
    EXPECT_EQ(Behaviour::CallsOf<Nothing>(), 0);
    EXPECT_EQ(Behaviour::CallsOf<FrameOnly>(), Behaviour::kCallsFrame);
    EXPECT_EQ(Behaviour::CallsOf<AddsPhysics>(), Behaviour::kCallsFrame | Behaviour::kCallsPhysicsStep);
    // An override out of view counts as one.
    EXPECT_EQ(Behaviour::CallsOf<Hidden>() & Behaviour::kCallsAfterFrame, Behaviour::kCallsAfterFrame);
}

// Log shared by the callbacks below. It is cleared between frames, so each comparison sees one
// frame's calls.
std::vector<std::string> gOrder;
struct Tagged : Behaviour {
    std::string tag;
};
struct Framer : Tagged {
    void OnFrame() override { gOrder.push_back(tag + ":frame"); }
};
struct Stepper : Tagged {
    void OnPhysicsStep() override { gOrder.push_back(tag + ":physics"); }
    void OnAfterFrame() override { gOrder.push_back(tag + ":after"); }
};
struct Everything : Tagged {
    void OnPhysicsStep() override { gOrder.push_back(tag + ":physics"); }
    void OnFrame() override { gOrder.push_back(tag + ":frame"); }
    void OnAfterFrame() override { gOrder.push_back(tag + ":after"); }
};

// Each phase runs through all its behaviours before the next phase starts, in the order they were
// added: physics a, c, then frame b, c, d, then after a, c.
TEST(BehaviourCalls, EachCallInTheOrderBehavioursCameIn) {
    Runtime rt;
    GameObject* o = rt.ActiveScene().CreateObject("O");
    o->AddComponent<Stepper>()->tag = "a";
    o->AddComponent<Framer>()->tag = "b";
    auto* c = o->AddComponent<Everything>();
    c->tag = "c";
    o->AddComponent<Framer>()->tag = "d";
    rt.Frame(0.02);  // one physics step
    EXPECT_EQ(gOrder, (std::vector<std::string>{"a:physics", "c:physics", "b:frame", "c:frame", "d:frame",
                                                "a:after", "c:after"}));
    gOrder.clear();
    // One behaviour is disabled and another destroyed, and both must be silent by the next frame,
    // leaving b and d. Disabling keeps c's object alive, so the pointer can be used again below.
    c->SetEnabled(false);
    Destroy(o->GetComponent<Stepper>());
    rt.Frame(0.02);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"b:frame", "d:frame"}));
    gOrder.clear();
    // Once enabled again, c returns to its old place between b and d rather than joining at the
    // end.
    c->SetEnabled(true);
    rt.Frame(0.02);
    EXPECT_EQ(gOrder, (std::vector<std::string>{"c:physics", "b:frame", "c:frame", "d:frame", "c:after"}));
}

}  // namespace
