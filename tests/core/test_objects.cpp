// Objects, hierarchy, destruction and copies.
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace engine;

namespace {

// Exercises how objects live in a running scene: destruction, copying, lookups, world poses, and
// the two ways other code learns of a change, tree serials and watches. Linker is the shared
// probe: its references show whether a copy points to the right places, and its static counter
// shows how often OnDestroy ran. Destruction asked for during a frame waits for the frame's end,
// so the tests drive frames and then ask a Ref whether its object is still there.
struct Linker : Behaviour {
    BRIM_TYPE(Linker)
    Ref<GameObject> other;
    Ref<Linker> peer;
    Ref<Transform> child;
    int value = 0;
    int frames = 0;
    int destroys = 0;
    // Static, so the count outlives the freed components. It also outlives a test, so the one that
    // reads it sets it to zero first.
    static inline int sDestroyed = 0;
    static void Describe(Fields& f) {
        f.Field("other", &Linker::other).Field("peer", &Linker::peer).Field("child", &Linker::child);
        f.Field("value", &Linker::value);
    }
    void OnFrame() override { ++frames; }
    void OnDestroy() override { ++sDestroyed; }
};

TEST(Objects, DestructionIsDeferredTakesChildrenAndRunsOnce) {
    Runtime rt;
    GameObject* parent = rt.ActiveScene().CreateObject("P");
    GameObject* child = rt.ActiveScene().CreateObject("C", &parent->transform());
    auto* pl = parent->AddComponent<Linker>();
    auto* cl = child->AddComponent<Linker>();
    // A Ref turns false when its object goes, so it can be asked afterwards, while the plain
    // pointers would dangle.
    Ref<Linker> refP(pl), refC(cl);
    Ref<GameObject> refChild(child);
    Linker::sDestroyed = 0;

    struct Killer : Behaviour {
        GameObject* target = nullptr;
        // Calling Destroy from inside a frame is what puts the work off to the frame's end;
        // outside one it happens at once.
        void OnFrame() override {
            Destroy(target);
            Destroy(target);  // twice: still once
            EXPECT_TRUE(static_cast<bool>(Ref<GameObject>(target))) << "alive until the end of the frame";
        }
    };
    auto* k = rt.ActiveScene().CreateObject("K")->AddComponent<Killer>();
    k->target = parent;
    rt.Frame(0.02);
    EXPECT_FALSE(refP);
    EXPECT_FALSE(refC);
    EXPECT_FALSE(refChild);
    // Two Linkers, two calls: the child goes with its parent, and the second Destroy adds nothing.
    // The killer's own object is the one left in the scene.
    EXPECT_EQ(Linker::sDestroyed, 2);
    EXPECT_EQ(rt.ActiveScene().ObjectCount(), 1u);
}

TEST(Objects, DelayedDestructionCountsGameTime) {
    Runtime rt;
    GameObject* o = rt.ActiveScene().CreateObject("O");
    Ref<GameObject> ref(o);
    Destroy(o, 1.0f);
    Time::SetTimeScale(0.5f);
    // At half speed a frame of 0.02 counts as 0.01, so 99 frames reach 0.99 and two more reach
    // 1.01. Frame 100 is not checked, because a rounded sum could land on either side of 1.
    rt.RunFrames(99, 0.02);
    EXPECT_TRUE(ref);
    rt.RunFrames(2, 0.02);
    EXPECT_FALSE(ref);
}

TEST(Objects, CopyRemapsReferencesInsideAndKeepsOutside) {
    Runtime rt;
    Scene& s = rt.ActiveScene();
    GameObject* outside = s.CreateObject("Outside");
    GameObject* root = s.CreateObject("Root");
    GameObject* child = s.CreateObject("Child", &root->transform());
    child->transform().SetLocalPosition({1, 2, 3});
    auto* a = root->AddComponent<Linker>();
    auto* b = child->AddComponent<Linker>();
    // One reference leaves the copied tree and three stay inside it. The two Linkers point at each
    // other, so no order of copying has both targets ready in time.
    a->other = Ref<GameObject>(outside);
    a->peer = Ref<Linker>(b);
    a->child = Ref<Transform>(&child->transform());
    a->value = 7;
    b->peer = Ref<Linker>(a);
    child->SetActive(false);

    // The position applies to the root, and the child keeps its local offset: 10 + 1 on X gives
    // the (11, 2, 3) checked below.
    GameObject* copy = Instantiate(*root, Vec3(10, 0, 0), math::Identity());
    auto* ca = copy->GetComponent<Linker>();
    ASSERT_NE(ca, nullptr);
    Transform* cchild = copy->transform().GetChild(0);
    ASSERT_NE(cchild, nullptr);
    auto* cb = cchild->gameObject()->GetComponent<Linker>();
    EXPECT_EQ(ca->value, 7);
    EXPECT_EQ(ca->other.get(), outside);
    EXPECT_EQ(ca->peer.get(), cb);
    EXPECT_EQ(cb->peer.get(), ca);
    EXPECT_EQ(ca->child.get(), cchild);
    EXPECT_FALSE(cchild->gameObject()->activeSelf());
    EXPECT_NEAR(glm::distance(cchild->position(), Vec3(11, 2, 3)), 0.0f, 1e-5f);
    EXPECT_EQ(Instantiate(*a, nullptr)->gameObject()->GetComponent<Linker>()->value, 7);
}

TEST(Objects, LookupsByTypeNameTagAndInactive) {
    Runtime rt;
    Scene& s = rt.ActiveScene();
    GameObject* root = s.CreateObject("Root");
    GameObject* hidden = s.CreateObject("Hidden", &root->transform());
    hidden->AddComponent<Linker>();
    hidden->SetActive(false);
    hidden->SetTag("Secret");
    // Searches by type, name or tag pass over the inactive object unless the flag asks for it,
    // while FindPath and Transform::Find follow names down the tree and reach it.
    EXPECT_EQ(root->GetComponentInChildren<Linker>(), nullptr);
    EXPECT_NE(root->GetComponentInChildren<Linker>(true), nullptr);
    EXPECT_EQ(FindObjectOfType<Linker>(), nullptr);
    EXPECT_NE(FindObjectOfType<Linker>(true), nullptr);
    EXPECT_EQ(FindObject("Hidden"), nullptr);
    EXPECT_EQ(s.FindPath("Root/Hidden"), hidden);
    EXPECT_EQ(root->transform().Find("Hidden"), &hidden->transform());
    EXPECT_TRUE(FindObjectsWithTag("Secret").empty());
    hidden->SetActive(true);
    EXPECT_EQ(FindObjectsWithTag("Secret").size(), 1u);
    // The search starts at the object itself, not at its parent.
    EXPECT_EQ(hidden->GetComponentInParent<Transform>(), &hidden->transform());
}

TEST(Transforms, HierarchyAndWorldPose) {
    Runtime rt;
    Scene& s = rt.ActiveScene();
    GameObject* p = s.CreateObject("P");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetRotation(math::Euler(0, 90, 0));
    GameObject* c = s.CreateObject("C", &p->transform());
    c->transform().SetLocalPosition({0, 0, 1});
    // Forward of a parent turned 90 degrees right is world +X.
    EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(11, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(c->transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    // Re-parent keeping the world pose, then not.
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(11, 0, 0)), 0.0f, 1e-5f);
    // Keeping the local pose leaves the numbers (11, 0, 0) but now reads them inside the turned
    // parent, so the world position moves to (10, 0, -11).
    c->transform().SetParent(&p->transform(), false);
    EXPECT_NEAR(glm::distance(c->transform().localPosition(), Vec3(11, 0, 0)), 0.0f, 1e-5f);
    c->transform().SetLocalPosition({0, 0, 1});
    // The child is back at world (11, 0, 0), so its offset from the pivot is (1, 0, 0); a quarter
    // turn about up takes that to (0, 0, -1).
    c->transform().RotateAround(Vec3(10, 0, 0), math::kUp, 90);
    EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(10, 0, -1)), 0.0f, 1e-4f);
    c->transform().LookAt(Vec3(10, 0, 5));
    EXPECT_NEAR(glm::distance(c->transform().forward(), Vec3(0, 0, 1)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(c->transform().InverseTransformPoint(c->transform().TransformPoint({1, 2, 3})),
                              Vec3(1, 2, 3)),
                0.0f, 1e-4f);
    EXPECT_EQ(p->transform().GetChild(0), &c->transform());
    EXPECT_EQ(p->transform().GetChild(1), nullptr);
}

// Caches built from one tree (the UI's element lists) keep its top's serial: every change to what is
// live in a tree must move that tree's serial, and only that tree's.
TEST(Transforms, AHierarchyChangeMarksOnlyTheTreeItHappensIn) {
    Runtime rt;
    Scene& s = rt.ActiveScene();
    GameObject* a = s.CreateObject("A");
    GameObject* mid = s.CreateObject("Mid", &a->transform());
    GameObject* leaf = s.CreateObject("Leaf", &mid->transform());
    GameObject* sibling = s.CreateObject("Sibling", &mid->transform());
    GameObject* b = s.CreateObject("B");
    GameObject* bChild = s.CreateObject("BChild", &b->transform());
    mid->AddComponent<Linker>();
    rt.Frame(1.0 / 60);
    // The cases run in order on the same trees and build on one another: the Linker added to the
    // leaf is the one disabled next, and the leaf has to be a root before it can be put back
    // without touching B. Reordering them changes what they should expect.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool movesA, movesB;
        bool leafMoves = false;
    } cases[] = {
        {"component added", [&] { leaf->AddComponent<Linker>(); }, true, false},
        {"component disabled", [&] { leaf->GetComponent<Linker>()->SetEnabled(false); }, true, false},
        {"object deactivated", [&] { mid->SetActive(false); }, true, false},
        {"object activated", [&] { mid->SetActive(true); }, true, false},
        {"sibling re-ordered", [&] { sibling->transform().SetSiblingIndex(0); }, true, false},
        {"moved to the other tree", [&] { leaf->transform().SetParent(&b->transform()); }, true, true, true},
        {"made a root of its own", [&] { leaf->transform().SetParent(nullptr); }, false, true, true},
        {"put back", [&] { leaf->transform().SetParent(&mid->transform()); }, true, false, true},
        {"destroyed", [&] { rt.Destroy(bChild); }, false, true},
        {"component destroyed", [&] { rt.Destroy(mid->GetComponent<Linker>()); }, true, false},
    };
    for (const auto& c : cases) {
        std::uint64_t before[] = {a->transform().rootTreeSerial(), b->transform().rootTreeSerial()};
        std::uint64_t leafBefore = leaf->transform().rootTreeSerial();
        c.change();
        // Comparing the change itself with the expectation catches both a missed mark, which would
        // leave a cache stale, and a needless one, which would rebuild a cache for nothing.
        EXPECT_EQ(a->transform().rootTreeSerial() != before[0], c.movesA) << c.what;
        EXPECT_EQ(b->transform().rootTreeSerial() != before[1], c.movesB) << c.what;
        // Wherever the leaf went, its tree's serial is not the one a cache took before the move.
        if (c.leafMoves) {
            // If two trees could show the same serial, a cache might take the moved leaf for
            // unchanged.
            EXPECT_NE(leaf->transform().rootTreeSerial(), leafBefore) << c.what;
        }
        // What is seen below the top is the top's serial or older.
        EXPECT_LE(mid->transform().treeSerial(), a->transform().treeSerial()) << c.what;
    }
}

// Two watchers on one Transform (the physics statics and the renderer's batches) each hear of every
// change once until they look, and a Transform that goes takes its watches off itself.
TEST(Objects, EveryWatchOnATransformHearsOfItsChangesAndOfItsEnd) {
    Runtime rt;
    GameObject* parent = rt.ActiveScene().CreateObject("P");
    GameObject* child = rt.ActiveScene().CreateObject("C", &parent->transform());
    std::vector<TransformWatch*> marksA, marksB;
    marksA.reserve(4);
    marksB.reserve(4);
    // These locals go before rt does, so both must be off the Transform by the end: a is taken off
    // by hand, b by the Transform's own end.
    TransformWatch a, b;
    a.marks = &marksA;
    b.marks = &marksB;
    Transform& t = child->transform();
    t.AddWatch(&a);
    t.AddWatch(&b);
    EXPECT_EQ(a.watched, &t);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"local position",
         [&] {
             t.SetLocalPosition({1, 2, 3});
         }},
        {"world rotation",
         [&] {
             t.SetRotation(math::Euler({0, 30, 0}));
         }},
        {"scale", [&] { t.SetLocalScale(Vec3(2)); }},
        {"layer", [&] { child->SetLayer(4); }},
        {"parent", [&] { t.SetParent(nullptr); }},
    };
    for (const Change& c : changes) {
        c.apply();
        c.apply();  // a second change before anyone looked lists the watch no second time
        EXPECT_EQ(marksA.size(), 1u) << c.what;
        EXPECT_EQ(marksB.size(), 1u) << c.what;
        // Plays the part of the owner that looks: the flag must be lowered as well as the list
        // emptied, or the next change would not list the watch again.
        for (auto* m : {&marksA, &marksB}) {
            for (TransformWatch* w : *m)
                w->marked = false;
            m->clear();
        }
    }
    // The last change above made the child a root, so its old parent's move no longer reaches it.
    parent->transform().SetLocalPosition({5, 0, 0});  // not watched
    EXPECT_TRUE(marksA.empty());

    Transform::RemoveWatch(&a);
    t.SetLocalPosition({0, 0, 0});
    EXPECT_TRUE(marksA.empty()) << "a watch taken off hears nothing";
    EXPECT_EQ(marksB.size(), 1u);
    b.marked = false;

    rt.Destroy(child);  // outside a frame: at once
    EXPECT_EQ(b.watched, nullptr) << "the Transform that went took its watch off";
    Transform::RemoveWatch(&b);  // and taking it off afterwards is harmless
}

}  // namespace
