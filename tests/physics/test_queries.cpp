// Ray queries walk their own tree of the resting objects and stop at the nearest hit they can still
// take: the nearest hit must be the one the full list of hits starts with, however colliders come,
// go, move and fall asleep; and a query can look past the colliders of one object.
#include "tests/physics/PhysicsFixture.h"

#include <cmath>

namespace phystest {
namespace {

using Queries = PhysicsFixture;

// A field of mixed shapes, some sharing faces (ties that go to the collider made first).
std::vector<GameObject*> Field(Queries& f) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 12; ++j) {
            Vec3 at(i * 3.0f - 18.0f, 0.5f * static_cast<float>((i * 7 + j * 3) % 5), j * 3.0f - 18.0f);
            GameObject* o = f.scene().CreateObject("Piece");
            o->transform().SetPosition(at);
            switch ((i + j) % 3) {
                case 0:
                    o->AddComponent<BoxCollider>()->SetSize(Vec3(2.0f, 1.0f, 2.5f));
                    break;
                case 1:
                    o->AddComponent<SphereCollider>()->SetRadius(1.1f);
                    break;
                default: {
                    auto* c = o->AddComponent<CapsuleCollider>();
                    c->SetDirection((i + j) % 2 == 0 ? 0 : 2);
                    c->SetHeight(3.0f);
                    c->SetRadius(0.6f);
                }
            }
            made.push_back(o);
        }
    }
    // A floor under everything and a second one flush with it.
    made.push_back(f.Floor(-2.0f));
    made.push_back(f.Floor(-2.0f, Vec3(20, 1, 20)));
    return made;
}

// Every ray of a fan over the field: the nearest hit equals the first of all hits, and the kept
// hits equal the first of them, collider and distance.
void ExpectNearestIsFirstOfAll(const char* when) {
    int rays = 0;
    for (int k = 0; k < 240; ++k) {
        float a = static_cast<float>(k) * 0.37f;
        Vec3 origin(std::sin(a) * 15.0f, 6.0f + static_cast<float>(k % 4), std::cos(a * 1.3f) * 15.0f);
        Vec3 dir(std::cos(a * 2.1f) * 0.6f, -1.0f, std::sin(a * 0.7f) * 0.6f);
        auto all = Physics::RaycastAll(origin, dir, 40.0f);
        RaycastHit hit;
        bool any = Physics::Raycast(origin, dir, hit, 40.0f);
        ASSERT_EQ(any, !all.empty()) << when << ", ray " << k;
        std::array<RaycastHit, 3> kept;
        int n = Physics::RaycastNonAlloc(origin, dir, kept, 40.0f);
        ASSERT_EQ(static_cast<std::size_t>(n), std::min<std::size_t>(3, all.size())) << when << ", ray " << k;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(kept[i].collider, all[i].collider) << when << ", ray " << k << ", hit " << i;
            EXPECT_EQ(kept[i].distance, all[i].distance) << when << ", ray " << k << ", hit " << i;
        }
        if (!any)
            continue;
        ++rays;
        EXPECT_EQ(hit.collider, all[0].collider) << when << ", ray " << k;
        EXPECT_EQ(hit.distance, all[0].distance) << when << ", ray " << k;
    }
    EXPECT_GT(rays, 200) << when;
}

TEST_F(Queries, TheNearestHitIsTheFirstOfAllHitsAsCollidersComeGoMoveAndRest) {
    std::vector<GameObject*> field = Field(*this);
    // Bodies: one that falls and comes to rest on the field (joining the resting objects), one that
    // keeps moving.
    GameObject* faller = Box("Faller", Vec3(0.3f, 8, 0.2f), Vec3(1, 1, 1));
    Body(faller, 2.0f);
    GameObject* mover = Box("Mover", Vec3(-6, 3, 4), Vec3(1.5f, 0.5f, 1.5f));
    Body(mover, 1.0f)->SetIsKinematic(true);
    Steps(2);
    ExpectNearestIsFirstOfAll("at the start");

    // Some go (struck out of the tree), some move (out of the resting objects), new ones come.
    for (std::size_t i = 0; i < field.size(); i += 5)
        Destroy(field[i]);
    for (std::size_t i = 2; i < field.size(); i += 7)
        field[i]->transform().SetPosition(field[i]->transform().position() + Vec3(0.7f, 0.4f, -0.3f));
    for (int i = 0; i < 30; ++i)
        Box("Late", Vec3(static_cast<float>(i) - 15.0f, 1.5f, static_cast<float>(i % 7) * 4.0f - 12.0f),
            Vec3(0.8f, 0.3f, 0.8f));
    for (int s = 0; s < 120; ++s) {
        mover->transform().SetPosition(Vec3(-6.0f + 0.1f * static_cast<float>(s), 3, 4));
        Steps(1);
        if (s % 40 == 0)
            ExpectNearestIsFirstOfAll("while things settle");
    }
    ExpectNearestIsFirstOfAll("after the changes");
}

// Rays that pass a shape by a hair, or clip its edge by one, on a turned box, a sphere and a capsule
// lying along x: a ray is told whether and where it meets each as exactly as before.
TEST_F(Queries, RaysGrazingBoxesSpheresAndCapsulesHitOrMissAsTheShapesAre) {
    GameObject* box = Box("Box", Vec3(0, 0, 0), Vec3(2, 2, 2));
    box->transform().SetRotation(math::Euler(Vec3(0, 45, 0)));
    GameObject* ball = scene().CreateObject("Ball");
    ball->transform().SetPosition(Vec3(10, 0, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(1.0f);
    GameObject* pill = scene().CreateObject("Pill");
    pill->transform().SetPosition(Vec3(20, 0, 0));
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    capsule->SetDirection(0);
    capsule->SetHeight(4.0f);
    capsule->SetRadius(0.5f);
    Steps(1);

    const float corner = std::sqrt(2.0f);  // the turned box's corner, along x
    struct Case {
        const char* what;
        Vec3 origin;
        const char* hits;  // null: no hit
        float distance;    // from the origin, straight down
    };
    const Case cases[] = {
        {"box, at its middle", Vec3(0, 5, 0), "Box", 4.0f},
        {"box, just inside its (rounded) corner", Vec3(corner - 0.05f, 5, 0), "Box", 4.0f},
        {"box, just past its corner", Vec3(corner + 0.01f, 5, 0), nullptr, 0},
        {"sphere, at its top", Vec3(10, 5, 0), "Ball", 4.0f},
        {"sphere, near its edge", Vec3(10.9f, 5, 0), "Ball", 5.0f - std::sqrt(1 - 0.9f * 0.9f)},
        {"sphere, just past its edge", Vec3(11.01f, 5, 0), nullptr, 0},
        {"capsule, over its cylinder", Vec3(21, 5, 0), "Pill", 4.5f},
        {"capsule, near its end", Vec3(21.9f, 5, 0), "Pill", 5.0f - std::sqrt(0.25f - 0.4f * 0.4f)},
        {"capsule, just past its end", Vec3(22.01f, 5, 0), nullptr, 0},
        {"capsule, just past its side", Vec3(21, 5, 0.51f), nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool any = Physics::Raycast(c.origin, Vec3(0, -1, 0), hit, 10.0f);
        auto all = Physics::RaycastAll(c.origin, Vec3(0, -1, 0), 10.0f);
        if (!c.hits) {
            EXPECT_FALSE(any) << c.what;
            EXPECT_TRUE(all.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(any) << c.what;
        ASSERT_EQ(all.size(), 1u) << c.what;
        EXPECT_EQ(hit.collider->gameObject()->name(), c.hits) << c.what;
        // Bullet's cast of a ray against a solid stops within a millimetre of the surface (farther
        // along a slanting ray).
        EXPECT_NEAR(hit.distance, c.distance, 5e-3f) << c.what;
        EXPECT_EQ(all[0].distance, hit.distance) << c.what;
    }
}

TEST_F(Queries, ARayLooksPastTheCollidersOfOneObject) {
    Floor(0.0f);
    GameObject* car = Box("Car", Vec3(0, 1, 0), Vec3(2, 0.5f, 4));
    Body(car, 100.0f)->SetIsKinematic(true);
    Box("Bumper", Vec3(0, 0.5f, 0), Vec3(2, 0.2f, 4), &car->transform());
    // A separate body below the car object (its own Rigidbody) is the car's too.
    GameObject* trailer = Box("Trailer", Vec3(0, 0.3f, 0), Vec3(1, 0.2f, 1), &car->transform());
    Body(trailer, 1.0f)->SetIsKinematic(true);
    GameObject* other = Box("Other", Vec3(5, 1, 0), Vec3(1, 1, 1));
    Steps(1);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 3, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider->gameObject(), car);
    ASSERT_TRUE(Physics::RaycastIgnoring(Vec3(0, 3, 0), Vec3(0, -1, 0), hit, car->transform()));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Floor");
    EXPECT_FLOAT_EQ(hit.distance, 3.0f);
    // Other objects are hit as ever; nothing past the car within reach is no hit.
    ASSERT_TRUE(Physics::RaycastIgnoring(Vec3(5, 3, 0), Vec3(0, -1, 0), hit, car->transform()));
    EXPECT_EQ(hit.collider->gameObject(), other);
    EXPECT_FALSE(Physics::RaycastIgnoring(Vec3(0, 3, 0), Vec3(0, -1, 0), hit, car->transform(), 2.5f));
}

}  // namespace
}  // namespace phystest
