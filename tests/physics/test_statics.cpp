// Static colliders follow their Transforms however those move (their own values, any Transform above,
// a new parent, a new layer), although the world looks only at Transforms that changed; trigger
// volumes report from Bullet's pair cache, also when met again after they were left alone.
#include "tests/physics/PhysicsFixture.h"

#include <functional>

namespace phystest {
namespace {

using Statics = PhysicsFixture;

// Whether a ray along +z from (x, 0, 0) hits something.
bool HitAt(float x) {
    return Physics::Raycast(Vec3(x, 0, 0), Vec3(0, 0, 1), 100.0f);
}

struct Move {
    const char* what;
    // Moves the wall (under root/middle) from x = 0 to x = 10 by way of the hierarchy.
    std::function<void(Scene&, GameObject& root, GameObject& middle, GameObject& wall)> move;
};

TEST_F(Statics, AWallFollowsEveryWayItsTransformsMove) {
    const Move moves[] = {
        {"its own position",
         [](Scene&, GameObject&, GameObject&, GameObject& w) { w.transform().SetPosition(Vec3(10, 0, 5)); }},
        {"its parent's local position", [](Scene&, GameObject&, GameObject& m,
                                           GameObject&) { m.transform().SetLocalPosition(Vec3(10, 0, 0)); }},
        {"the top's rotation",
         [](Scene&, GameObject& r, GameObject&, GameObject&) {
             // Turned half round and moved: the wall, 5 m ahead of the top, is at (10, 0, 5).
             r.transform().SetPosition(Vec3(10, 0, 10));
             r.transform().Rotate(Vec3(0, 180, 0));
         }},
        {"a new parent",
         [](Scene& s, GameObject&, GameObject&, GameObject& w) {
             GameObject* other = s.CreateObject("Other");
             other->transform().SetPosition(Vec3(10, 0, 0));
             w.transform().SetParent(&other->transform(), false);
         }},
        {"a parent taken away",
         [](Scene&, GameObject&, GameObject& m, GameObject& w) {
             m.transform().SetLocalPosition(Vec3(-20, 0, 0));
             w.transform().SetParent(nullptr, false);
             w.transform().SetPosition(Vec3(10, 0, 5));
         }},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        GameObject* root = scene().CreateObject("Root");
        GameObject* middle = scene().CreateObject("Middle", &root->transform());
        GameObject* wall = Box("Wall", Vec3(0, 0, 5), Vec3(2), &middle->transform());
        GameObject* neighbour = Box("Neighbour", Vec3(-30, 0, 5), Vec3(2), &middle->transform());
        Steps(1);
        ASSERT_TRUE(HitAt(0));
        m.move(scene(), *root, *middle, *wall);
        Steps(1);
        EXPECT_FALSE(HitAt(0));
        EXPECT_TRUE(HitAt(10));
        // Moving it back after a step is seen too (the watch is marked again).
        wall->transform().SetPosition(Vec3(0, 0, 5));
        Steps(1);
        EXPECT_TRUE(HitAt(0));
        EXPECT_FALSE(HitAt(10));
        (void)neighbour;  // a second static under the same parents
        for (GameObject* o : {wall, root, scene().Find("Other")}) {
            if (o)
                Destroy(o);
        }
        Steps(1);
    }
}

TEST_F(Statics, LayerChangesAndStaticsThatComeAndGoAreSeen) {
    GameObject* group = scene().CreateObject("Group");
    GameObject* a = Box("A", Vec3(0, 0, 5), Vec3(2), &group->transform());
    GameObject* b = Box("B", Vec3(10, 0, 5), Vec3(2), &group->transform());
    Steps(1);
    a->SetLayer(Physics::kIgnoreRaycastLayer);
    Steps(1);
    EXPECT_FALSE(HitAt(0)) << "on a layer the default ray ignores";
    a->SetLayer(0);
    Steps(1);
    EXPECT_TRUE(HitAt(0));
    // One goes (as a pickup does), the group moves: the one left follows.
    Destroy(a);
    group->transform().SetPosition(Vec3(0, 0, 20));
    Steps(1);
    EXPECT_TRUE(Physics::Raycast(Vec3(10, 0, 0), Vec3(0, 0, 1), 100.0f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(10, 0, 0), Vec3(0, 0, 1), hit, 100.0f));
    EXPECT_NEAR(hit.distance, 24.0f, 1e-3f);
    EXPECT_EQ(hit.collider->gameObject(), b);
    // Switched off, moved, switched on: placed where it is now; moved while off, nothing breaks.
    b->GetComponent<BoxCollider>()->SetEnabled(false);
    group->transform().SetPosition(Vec3(0, 0, 0));
    b->transform().SetPosition(Vec3(30, 0, 5));
    Steps(1);
    EXPECT_FALSE(Physics::Raycast(Vec3(30, 0, 0), Vec3(0, 0, 1), 100.0f));
    b->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_TRUE(Physics::Raycast(Vec3(30, 0, 0), Vec3(0, 0, 1), 100.0f));
}

TEST_F(Statics, AVolumeLeftAloneReportsWhenMetAgain) {
    GameObject* gate = scene().CreateObject("Gate");
    auto* box = gate->AddComponent<BoxCollider>();
    box->SetSize(Vec3(2));
    box->SetIsTrigger(true);
    auto* log = gate->AddComponent<ContactLog>();
    GameObject* ball = scene().CreateObject("Ball");
    ball->transform().SetPosition(Vec3(-4, 0, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    Rigidbody* rb = ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    for (int pass = 0; pass < 2; ++pass) {
        float dir = pass == 0 ? 1.0f : -1.0f;
        rb->SetVelocity(Vec3(5 * dir, 0, 0));
        Steps(100);  // 10 m: through the gate and well clear of it
        EXPECT_EQ(log->Count("TriggerEnter"), pass + 1);
        EXPECT_EQ(log->Count("TriggerExit"), pass + 1);
        EXPECT_GT(log->Count("TriggerStay"), 0);
    }
}

}  // namespace
}  // namespace phystest
