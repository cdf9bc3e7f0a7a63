// Bullet's heap in play: once a world has warmed up, a body sliding past pickups that are taken (their
// colliders removed) and past statics it comes near for the first time (new pairs, new collision
// algorithms) takes nothing more from the process's heap through Bullet.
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

}  // namespace
}  // namespace phystest
