// The heap in play: once a world has warmed up, a body sliding past pickups that are taken (their
// colliders removed) and past statics it comes near for the first time (new pairs, new collision
// algorithms) takes nothing more from the process's heap through Bullet; and a scene whose bodies come
// and go in play (halves switched on and off, props that get a body when pushed) allocates nothing at
// all, ours or Bullet's, once the world has made the room its content needs.
#include "tests/physics/PhysicsFixture.h"
#include "tests/support/AllocationCount.h"

#include <vector>

namespace phystest {
namespace {

using BulletHeap = PhysicsFixture;

// A coin that notes the car reaching it (and nothing more: the count is of Bullet's heap).
class Coin : public Behaviour {
    BRIM_TYPE(Coin)
  public:
    bool reached = false;
    void OnTriggerEnter(Collider&) override { reached = true; }
    static void Describe(Fields&) {}
};

TEST_F(BulletHeap, PickupsTakenAndNewPairsAllocateNothingAfterWarmUp) {
    Floor();
    // A row of coin volumes on the path under one parent (a pickup group), and posts beside the path
    // near enough for their boxes to pair with the body's as it passes.
    GameObject* coins = scene().CreateObject("Coins");
    std::vector<GameObject*> row;
    for (int i = 0; i < 60; ++i) {
        GameObject* c = Box("Coin", Vec3(0, 0.5f, 4.0f + 2.0f * i), Vec3(0.6f), &coins->transform());
        c->GetComponent<BoxCollider>()->SetIsTrigger(true);
        c->AddComponent<Coin>();
        row.push_back(c);
        Box("Post", Vec3(i % 2 ? 1.1f : -1.1f, 0.5f, 5.0f + 2.0f * i), Vec3(0.2f, 1.0f, 0.2f));
    }
    // The car glides just above the floor (its box still pairs with the floor's), held on its line.
    GameObject* car = Box("Car", Vec3(0, 0.52f, 0), Vec3(2.0f, 1.0f, 2.0f));
    Rigidbody* rb = Body(car, 100.0f);
    rb->SetUseGravity(false);
    auto drive = [&](int steps) {
        for (int s = 0; s < steps; ++s) {
            rb->SetVelocity(Vec3(0, 0, 6.0f));
            rb->SetAngularVelocity(Vec3(0.0f));
            Steps(1);
            // A coin the car has reached is taken.
            for (GameObject*& c : row) {
                if (c && c->GetComponent<Coin>()->reached) {
                    Destroy(*c);
                    c = nullptr;
                }
            }
        }
    };
    drive(80);  // warm-up: the first pickups and pairs
    int taken = 0;
    for (GameObject* c : row)
        taken += c == nullptr;
    ASSERT_GT(taken, 2) << "the car meets coins while warming up";

    long before = brimtest::HeapAllocations(), bulletBefore = brimtest::BulletAllocations();
    drive(720);
    long made = brimtest::HeapAllocations() - before;
    long bullet = brimtest::BulletAllocations() - bulletBefore;
    taken = 0;
    for (GameObject* c : row)
        taken += c == nullptr;
    EXPECT_GE(taken, 40) << "the car drove through the row";
    EXPECT_EQ(made, 0) << "allocations after warm-up, " << bullet << " of them Bullet's";
}

// A scene built before it runs, so that its world sees the whole content at load: a floor, a row of
// coins, cube halves (inactive bodies, switched on as the car passes and off again behind it, as a
// sliced cube's are) and props (a body switched off until the car reaches them, then on, and off
// again behind: their colliders go from static to the body's and back).
TEST_F(BulletHeap, BodiesComingAndGoingAllocateNothingOnceTheSceneIsLoaded) {
    auto road = std::make_unique<Scene>("Road");
    auto box = [&](const char* name, Vec3 pos, Vec3 size, Transform* parent = nullptr) {
        GameObject* o = road->CreateObject(name, parent);
        o->transform().SetPosition(pos);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    };
    box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 400));
    constexpr int kRow = 50;
    std::vector<GameObject*> coins, halves;
    std::vector<Rigidbody*> props;
    GameObject* coinGroup = road->CreateObject("Coins");
    for (int i = 0; i < kRow; ++i) {
        float z = 6.0f + 6.0f * i;
        GameObject* c = box("Coin", Vec3(0, 0.5f, z), Vec3(0.6f), &coinGroup->transform());
        c->GetComponent<BoxCollider>()->SetIsTrigger(true);
        c->AddComponent<Coin>();
        coins.push_back(c);
        // Two halves side by side, on a parent switched on when the car comes near.
        GameObject* cube = road->CreateObject("Cube");
        cube->transform().SetPosition(Vec3(2.5f, 0, z));
        for (float dx : {-0.3f, 0.3f}) {
            GameObject* h = box("Half", Vec3(2.5f + dx, 0.5f, z), Vec3(0.5f, 1, 1), &cube->transform());
            h->AddComponent<Rigidbody>()->SetMass(5);
        }
        cube->SetActive(false);
        halves.push_back(cube);
        // A prop with a child collider, whose body is off until it is pushed.
        GameObject* prop = box("Prop", Vec3(-2.5f, 0.5f, z), Vec3(1));
        box("Top", Vec3(-2.5f, 1.25f, z), Vec3(0.5f), &prop->transform());
        auto* rb = prop->AddComponent<Rigidbody>();
        rb->SetMass(20);
        rb->SetEnabled(false);
        props.push_back(rb);
    }
    GameObject* car = box("Car", Vec3(0, 0.52f, 0), Vec3(2.0f, 1.0f, 2.0f));
    auto* carBody = car->AddComponent<Rigidbody>();
    carBody->SetMass(100);
    carBody->SetUseGravity(false);
    rt.SetActiveScene(std::move(road));

    int taken = 0, switched = 0;
    auto drive = [&](int steps) {
        for (int s = 0; s < steps; ++s) {
            carBody->SetVelocity(Vec3(0, 0, 6.0f));
            carBody->SetAngularVelocity(Vec3(0.0f));
            Steps(1);
            float carZ = car->transform().position().z;
            for (int i = 0; i < kRow; ++i) {
                float z = 6.0f + 6.0f * i;
                if (coins[i] && coins[i]->GetComponent<Coin>()->reached) {
                    Destroy(*coins[i]);
                    coins[i] = nullptr;
                    ++taken;
                }
                // Near the car: halves on and the prop's body on; 8 m behind it: both off again.
                bool near = carZ > z - 4 && carZ < z + 8;
                if (near != halves[i]->activeSelf()) {
                    halves[i]->SetActive(near);
                    switched += near;
                }
                if (near != props[i]->enabled())
                    props[i]->SetEnabled(near);
            }
        }
    };
    drive(250);  // warm-up: the first pickups, halves and props, the pairs they make
    ASSERT_GT(taken, 3) << "the car meets coins while warming up";
    ASSERT_GT(switched, 3) << "halves are switched on while warming up";
    int takenBefore = taken, switchedBefore = switched;

    long before = brimtest::HeapAllocations(), bulletBefore = brimtest::BulletAllocations();
    brimtest::TraceNextAllocation();
    drive(2300);
    long made = brimtest::HeapAllocations() - before;
    long bullet = brimtest::BulletAllocations() - bulletBefore;
    EXPECT_GE(taken - takenBefore, 35) << "the car drove through the row";
    EXPECT_GE(switched - switchedBefore, 35) << "halves and props came and went all along it";
    EXPECT_EQ(made, 0) << "allocations after warm-up, " << bullet << " of them Bullet's; the first:\n"
                       << brimtest::TracedAllocation();
}

}  // namespace
}  // namespace phystest
