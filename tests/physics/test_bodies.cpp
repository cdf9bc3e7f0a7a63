// Rigid bodies against known physics: free fall, sliding friction, bounces, the four force modes,
// explosions, kinematic motion, compound bodies, and bit-identical repeat runs.
#include "tests/physics/PhysicsFixture.h"

#include <cmath>
#include <cstring>

namespace phystest {
namespace {

// Expected values below are computed with this, so it has to match the strength of the default
// gravity along -y, which the fixture restores before each test.
constexpr float kG = 9.81f;

using Bodies = PhysicsFixture;

TEST_F(Bodies, FreeFallMatchesHalfGTSquared) {
    GameObject* o = Box("Ball", Vec3(0, 100, 0), Vec3(1));
    Rigidbody* rb = Body(o);
    Steps(50);  // 1 s
    float t = 50 * kDt;
    // The step integrator (velocity, then position) is exact in velocity and off by g*dt*t/2 in
    // distance; nothing else may creep in.
    EXPECT_NEAR(rb->velocity().y, -kG * t, 1e-3f);
    // Fifty steps add up to g * dt^2 * (1 + 2 + ... + 50) = 9.81 * 0.0004 * 1275 = 5.003 m,
    // against 4.905 m for the exact fall. The difference of 0.098 m is nearly the whole tolerance.
    float drop = 100.0f - o->transform().position().y;
    EXPECT_NEAR(drop, 0.5f * kG * t * t, 0.5f * kG * kDt * t + 1e-3f);
    // Falling further than the exact result pins the order within a step. If position moved before
    // velocity, the sum would stop at 1225 and the drop would be only 4.807 m.
    EXPECT_GT(drop, 0.5f * kG * t * t);
}

TEST_F(Bodies, GravityOffAndDragSlowExponentially) {
    GameObject* o = Box("Puck", Vec3(0, 10, 0), Vec3(1));
    Rigidbody* rb = Body(o);
    rb->SetUseGravity(false);
    rb->SetDrag(2.0f);
    rb->SetVelocity(Vec3(10, 0, 0));
    Steps(50);
    EXPECT_FLOAT_EQ(o->transform().position().y, 10.0f);
    // dv/dt = -drag v: after 1 s, v = 10 e^-2, at any step length.
    EXPECT_NEAR(rb->velocity().x, 10.0f * std::exp(-2.0f), 1e-3f);
    // The distance is the integral of 10 e^(-2t) over one second, 4.32 m. Moving in steps of 0.02
    // s shifts that by about 0.09 m one way or the other, hence the wide tolerance.
    EXPECT_NEAR(o->transform().position().x, 10.0f * (1 - std::exp(-2.0f)) / 2.0f, 0.15f);
}

TEST_F(Bodies, SlidingBoxStopsWhereFrictionSays) {
    GameObject* floor = Floor();
    PhysicsMaterial* m = Material(0.5f, 0.0f);
    // Floor and crate share one material, so averaging 0.5 with 0.5 keeps the coefficient at the
    // 0.5 used in the prediction.
    floor->GetComponent<BoxCollider>()->SetMaterial(m);
    GameObject* box = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1));
    box->GetComponent<BoxCollider>()->SetMaterial(m);
    Rigidbody* rb = Body(box, 10);
    // The crate must already be resting in contact when it gets its speed, and x0 is read
    // afterwards so that any settling shift is not counted as sliding.
    Steps(10);  // settle
    float x0 = box->transform().position().x;
    rb->SetVelocity(Vec3(5, 0, 0));
    // Friction needs v / (mu g) = 5 / 4.905 = 1.02 s, about 51 steps, to stop the crate. The 3 s
    // run leaves time to see that it stays stopped.
    Steps(150);
    float travelled = box->transform().position().x - x0;
    float predicted = 5.0f * 5.0f / (2 * 0.5f * kG);  // v^2 / (2 mu g) = 2.55 m
    EXPECT_NEAR(travelled, predicted, 0.1f * predicted);
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
}

struct BounceCase {
    float bounciness;
    PhysicsMaterialCombine combine;
    float expected;  // effective restitution
    // GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in
    // its output, where it would otherwise dump raw bytes.
    friend void PrintTo(const BounceCase& c, std::ostream* os) {
        *os << "bounciness " << c.bounciness << " combined to " << c.expected;
    }
};

class Bounce : public PhysicsFixture, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(Bounce, ReboundHeightIsRestitutionSquared) {
    const BounceCase& c = GetParam();
    GameObject* floor = Floor();
    // The floor has no bounce and asks for Average in each case. A ball asking for Maximum is
    // still expected to get 0.8, so Maximum has to win when the two materials disagree; with
    // Average on both sides the result is (0.8 + 0) / 2 = 0.4.
    floor->GetComponent<BoxCollider>()->SetMaterial(Material(0.5f, 0.0f, PhysicsMaterialCombine::Average));
    GameObject* ball = scene().CreateObject("Ball");
    // With a radius of 0.5 the ball's lowest point starts 2 m above the floor's top at y = 0.
    ball->transform().SetPosition(Vec3(0, 2.5f, 0));
    auto* sc = ball->AddComponent<SphereCollider>();
    sc->SetRadius(0.5f);
    sc->SetMaterial(Material(0.5f, c.bounciness, c.combine));
    Rigidbody* rb = Body(ball);
    // Fall 2 m, then find the highest point of the first rebound.
    float peak = 0;
    bool bounced = false;
    // At most 4 s. The ball lands after about 0.64 s, so a rebound is over long before that, while
    // a ball that never bounces runs the loop out with its peak still 0.
    for (int i = 0; i < 200; ++i) {
        Steps(1);
        if (rb->velocity().y > 0.1f)
            bounced = true;
        // Heights count only after the first upward motion; otherwise the starting height of 2 m
        // would be taken as the peak.
        if (bounced)
            peak = std::max(peak, ball->transform().position().y - 0.5f);
        // Falling again means the first rebound is over. The 0.1 m/s margins keep small contact
        // jitter from being read as a change of direction.
        if (bounced && rb->velocity().y < -0.1f)
            break;
    }
    // Rebound speed is e times impact speed and height goes with speed squared, so a 2 m fall
    // gives 1.28 m for 0.8, 0.32 m for 0.4 and 0 for no bounce.
    float expected = c.expected * c.expected * 2.0f;
    EXPECT_NEAR(peak, expected, 0.08f + 0.1f * expected);
}

INSTANTIATE_TEST_SUITE_P(Materials, Bounce,
                         ::testing::Values(BounceCase{0.8f, PhysicsMaterialCombine::Maximum, 0.8f},
                                           BounceCase{0.8f, PhysicsMaterialCombine::Average, 0.4f},
                                           BounceCase{0.0f, PhysicsMaterialCombine::Average, 0.0f}),
                         [](const ::testing::TestParamInfo<BounceCase>& info) {
                             const char* combine = info.param.combine == PhysicsMaterialCombine::Maximum
                                                       ? "Maximum"
                                                       : "Average";
                             // Gives names such as Maximum8Tenths. Names must be unique within the
                             // suite, and bounciness 0.8 occurs twice, so the combine mode has to
                             // be part of the name.
                             return combine + std::to_string(static_cast<int>(info.param.bounciness * 10)) +
                                    "Tenths";
                         });

struct ModeCase {
    ForceMode mode;
    float expectedDv;  // for 10 N-ish along x on 2 kg over one 0.02 s step
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << static_cast<int>(c.mode); }
};

class Modes : public PhysicsFixture, public ::testing::WithParamInterface<ModeCase> {};

// The same push of 10 is given in each mode to a 2 kg body. The mass must not be 1, or Force would
// match Acceleration and Impulse would match VelocityChange; with 2 kg the expected changes are
// 0.1, 0.2, 5 and 10 m/s.
TEST_P(Modes, VelocityChangeOfEachForceMode) {
    GameObject* o = Box("Body", Vec3(0, 5, 0), Vec3(1));
    Rigidbody* rb = Body(o, 2.0f);
    rb->SetUseGravity(false);
    Steps(1);
    rb->AddForce(Vec3(10, 0, 0), GetParam().mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedDv, 1e-4f);
    Steps(1);  // forces last one step; impulses stay given
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedDv, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(All, Modes,
                         ::testing::Values(ModeCase{ForceMode::Force, 10.0f / 2 * kDt},
                                           ModeCase{ForceMode::Acceleration, 10.0f * kDt},
                                           ModeCase{ForceMode::Impulse, 10.0f / 2},
                                           ModeCase{ForceMode::VelocityChange, 10.0f}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             switch (info.param.mode) {
                                 case ForceMode::Force:
                                     return std::string("Force");
                                 case ForceMode::Acceleration:
                                     return std::string("Acceleration");
                                 case ForceMode::Impulse:
                                     return std::string("Impulse");
                                 case ForceMode::VelocityChange:
                                     return std::string("VelocityChange");
                             }
                             // Reached only for a value outside the four cases; the index keeps
                             // such a name unique.
                             return "Mode" + std::to_string(info.index);
                         });

TEST_F(Bodies, ForceAtPositionAndTorqueSpinTheBody) {
    GameObject* o = Box("Cube", Vec3(0, 5, 0), Vec3(1));
    Rigidbody* rb = Body(o, 1.0f);
    rb->SetUseGravity(false);
    // Without this, damping would eat into the small spins that are compared closely below.
    rb->SetAngularDrag(0);
    Steps(1);
    // An impulse of 1 N s along z, 0.5 m to the right of the centre: dv = 1 m/s, dw = I^-1 (r x J).
    rb->AddForceAtPosition(Vec3(0, 0, 1), Vec3(0.5f, 5, 0), ForceMode::Impulse);
    // For a cube of side 1 the moment about each axis through the centre is m (1 + 1) / 12.
    float inertia = 1.0f / 6.0f;  // unit cube, 1 kg
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-4f);
    // r x J = (0.5, 0, 0) x (0, 0, 1) = (0, -0.5, 0), and dividing by 1/6 gives -3 rad/s. No step
    // runs between the impulse and these checks, so it has to act at once.
    EXPECT_NEAR(rb->angularVelocity().y, -0.5f / inertia, 1e-3f);
    EXPECT_NEAR(rb->inertiaTensor().x, inertia, 1e-5f);

    // Clears the -3 rad/s left by the impulse so that the next checks see only the torque.
    rb->SetAngularVelocity(Vec3(0));
    rb->AddTorque(Vec3(0, 2, 0), ForceMode::Acceleration);  // 2 rad/s^2 whatever the inertia
    Steps(1);
    EXPECT_NEAR(rb->angularVelocity().y, 2 * kDt, 1e-4f);
    rb->AddTorque(Vec3(0, 1, 0), ForceMode::VelocityChange);
    // The 0.04 rad/s from the step plus 1 from the velocity change, again read without a step in
    // between.
    EXPECT_NEAR(rb->angularVelocity().y, 2 * kDt + 1, 1e-4f);
}

TEST_F(Bodies, ExplosionFallsOffLinearlyToItsRadius) {
    std::vector<Rigidbody*> bodies;
    // With a blast radius of 4 the strength is 1 - d / 4, giving 0.75, 0.5 and 0.25 for the first
    // three; the fourth lies outside. The distance counts to the body's centre: measured to the
    // near face of the 0.2 m box, the first would get 6.2 m/s instead of 6.
    for (float d : {1.0f, 2.0f, 3.0f, 5.0f}) {
        Rigidbody* rb = Body(Box("B", Vec3(d, 0, 0), Vec3(0.2f)));
        rb->SetUseGravity(false);
        bodies.push_back(rb);
    }
    Steps(1);
    for (Rigidbody* rb : bodies)
        rb->AddExplosionForce(8.0f, Vec3(0), 4.0f, 0.0f, ForceMode::VelocityChange);
    EXPECT_NEAR(bodies[0]->velocity().x, 8 * 0.75f, 1e-4f);
    EXPECT_NEAR(bodies[1]->velocity().x, 8 * 0.5f, 1e-4f);
    EXPECT_NEAR(bodies[2]->velocity().x, 8 * 0.25f, 1e-4f);
    EXPECT_EQ(bodies[3]->velocity(), Vec3(0));  // beyond the radius
    EXPECT_NEAR(bodies[0]->velocity().y, 0.0f, 1e-5f);

    // The upward modifier lowers the centre for the direction: the push gains a lift.
    Rigidbody* lifted = Body(Box("L", Vec3(2, 0, 20), Vec3(0.2f)));
    lifted->SetUseGravity(false);
    Steps(1);
    lifted->AddExplosionForce(8.0f, Vec3(0, 0, 20), 4.0f, 2.0f, ForceMode::VelocityChange);
    Vec3 v = lifted->velocity();
    // Strength still comes from the real centre, 2 m away: 8 * 0.5 = 4 m/s. Taking the distance
    // from the lowered centre, 2.83 m, would give only about 2.3 m/s.
    EXPECT_NEAR(glm::length(v), 4.0f, 1e-3f);
    EXPECT_NEAR(v.x, v.y, 1e-3f);  // direction (2, 2, 0) normalised
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAndPushes) {
    Floor();
    GameObject* pusher = Box("Pusher", Vec3(0, 1, 0), Vec3(1, 2, 4));
    Rigidbody* kin = Body(pusher, 50);
    kin->SetIsKinematic(true);
    GameObject* ball = scene().CreateObject("Ball");
    ball->transform().SetPosition(Vec3(1.5f, 0.5f, 0));
    ball->AddComponent<SphereCollider>();
    Rigidbody* rb = Body(ball, 1);
    Steps(5);
    EXPECT_EQ(pusher->transform().position(), Vec3(0, 1, 0));  // no gravity on a kinematic body
    // Must have no effect, since forces do not move a kinematic body; the height check after the
    // loop would show it.
    kin->AddForce(Vec3(0, 1000, 0));
    for (int i = 0; i < 100; ++i) {
        // Each target is one step ahead of the current position, 2 * 0.02 = 0.04 m, so the 100
        // steps cover 4 m. The move shows in the transform only after the step, so the two calls
        // must alternate.
        kin->MovePosition(pusher->transform().position() + Vec3(2 * kDt, 0, 0));  // 2 m/s
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 4.0f, 1e-4f);
    EXPECT_NEAR(pusher->transform().position().y, 1.0f, 1e-5f);
    // Nobody sets this velocity; it has to follow from the moves, because contacts need it to push
    // the ball along.
    EXPECT_NEAR(kin->velocity().x, 2.0f, 1e-3f);
    // The ball was shoved ahead of the pusher.
    EXPECT_GT(ball->transform().position().x, 4.4f);
    EXPECT_GT(rb->velocity().x, 1.5f);
}

TEST_F(Bodies, TeleportingADynamicBodyKeepsItsVelocity) {
    GameObject* o = Box("B", Vec3(0, 10, 0), Vec3(1));
    Rigidbody* rb = Body(o);
    rb->SetUseGravity(false);
    rb->SetVelocity(Vec3(1, 0, 0));
    Steps(10);
    o->transform().SetPosition(Vec3(50, 3, 0));
    Steps(1);
    // The step must take over the new position first and then integrate: 50 + 1 * 0.02. The jump
    // of almost 50 m must not be turned into speed.
    EXPECT_NEAR(o->transform().position().x, 50 + kDt, 1e-4f);
    EXPECT_FLOAT_EQ(o->transform().position().y, 3.0f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

TEST_F(Bodies, ChildCollidersFormOneBodyAndChangesUpdateIt) {
    Floor();
    GameObject* root = scene().CreateObject("Dumbbell");
    root->transform().SetPosition(Vec3(0, 3, 0));
    // The body exists before it has any collider, so each child has to join it when its own
    // collider is added. Box sets the size after adding the collider, so the centre of mass must
    // follow that change too.
    Rigidbody* rb = Body(root, 9);
    GameObject* small = Box("Small", Vec3(-1, 3, 0), Vec3(1), &root->transform());
    GameObject* big = Box("Big", Vec3(1, 3, 0), Vec3(2), &root->transform());
    // Centre of mass at the volume-weighted centre: (1 * -1 + 8 * 1) / 9.
    EXPECT_NEAR(rb->centerOfMass().x, 7.0f / 9.0f, 1e-4f);
    EXPECT_EQ(small->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    Steps(150);
    // Both children rest on the floor: the big one's bottom at 0.
    EXPECT_NEAR(big->transform().position().y, 1.0f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(-1, 10, 0), Vec3(0, -1, 0), hit));
    // A hit names the child's own collider, while rigidbody() leads to the body on the parent.
    EXPECT_EQ(hit.collider, small->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody(), rb);

    // Switching the big child off leaves the small one alone in the body.
    big->GetComponent<BoxCollider>()->SetEnabled(false);
    // Read with no step in between, so switching a collider off must update the mass centre at
    // once.
    EXPECT_NEAR(rb->centerOfMass().x, -1.0f, 1e-4f);
    // From y = 10 a ray of 8.5 m ends at y = 1.5. That would reach the big box, whose top was at
    // about 2, but not the floor at 0, so a miss shows that the disabled collider is gone from
    // queries.
    EXPECT_FALSE(Physics::Raycast(Vec3(1.2f, 10, 0), Vec3(0, -1, 0), 8.5f));
    // A child added later joins the body.
    GameObject* extra =
        Box("Extra", root->transform().TransformPoint(Vec3(0, 0, 3)), Vec3(1), &root->transform());
    EXPECT_EQ(extra->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    // Two unit boxes of equal volume, at local z = 0 and z = 3, balance at 1.5.
    EXPECT_NEAR(rb->centerOfMass().z, 1.5f, 1e-3f);

    // Without the body the colliders stay as static ground.
    rb->SetEnabled(false);
    EXPECT_EQ(small->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    Vec3 before = root->transform().position();
    Steps(10);
    EXPECT_EQ(root->transform().position(), before);
}

TEST_F(Bodies, MeshGroundHoldsABoxAndAnswersRays) {
    GameObject* ground = scene().CreateObject("Road");
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}});
    // Both triangles are wound so that the cross product of their edges points up, in line with
    // the upward normal expected from the ray below.
    ASSERT_TRUE(mesh->SetTriangles({0, 2, 1, 0, 3, 2}));
    ground->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    GameObject* box = Box("Crate", Vec3(0, 2, 0), Vec3(1));
    Body(box, 5);
    Steps(100);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(5, 5, 5), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, ground->GetComponent<MeshCollider>());
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

    // A broken mesh is refused with a message and the old triangles stay.
    LogCapture log;
    // The mesh has four vertices, so 0 to 3 are the valid indices and 7 is out of range.
    EXPECT_FALSE(mesh->SetTriangles({0, 1, 7}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "out of range"));
    EXPECT_EQ(mesh->triangles().size(), 6u);
}

TEST_F(Bodies, BoxSlidesAcrossARoadsTrianglesWithoutHopping) {
    // A 200 m road of 2 m triangle strips; a frictionless box pushed along it at 8 m/s.
    std::vector<Vec3> v;
    std::vector<int> t;
    // One more pair than there are strips: 101 pairs for 100 strips. Pair i has its left vertex at
    // index 2i and its right one at 2i + 1.
    for (int i = 0; i <= 100; ++i) {
        v.push_back({-5, 0, 2.0f * i});
        v.push_back({5, 0, 2.0f * i});
    }
    for (int i = 0; i < 100; ++i)
        t.insert(t.end(), {2 * i, 2 * i + 2, 2 * i + 1, 2 * i + 1, 2 * i + 2, 2 * i + 3});
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(v);
    ASSERT_TRUE(mesh->SetTriangles(t));
    scene().CreateObject("Road")->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
    // At 4 m long the sled spans more than one 2 m strip, so it has inner edges under it all the
    // way.
    GameObject* box = Box("Sled", Vec3(0, 0.5f, 5), Vec3(1.8f, 1, 4));
    // Minimum lets the zeros win over whatever friction and bounce the road has, so contacts
    // should not slow the sled.
    PhysicsMaterial* ice = Material(0, 0, PhysicsMaterialCombine::Minimum);
    box->GetComponent<BoxCollider>()->SetMaterial(ice);
    Rigidbody* rb = Body(box, 1000);
    Steps(20);
    float worstLift = 0, lowest = 1, highest = 0;
    // From z = 5 to 180 at 8 m/s takes about 1094 steps, so 1200 leaves some slack and a stuck
    // sled still ends the loop. Stopping at 180 keeps it clear of the road's end at 200.
    for (int i = 0; i < 1200 && box->transform().position().z < 180; ++i) {
        Vec3 vel = rb->velocity();
        // Only the forward speed is renewed. Overwriting y as well would wipe out the very kicks
        // that worstLift is there to catch.
        rb->SetVelocity(Vec3(vel.x, vel.y, 8));
        Steps(1);
        worstLift = std::max(worstLift, std::abs(rb->velocity().y));
        lowest = std::min(lowest, box->transform().position().y);
        highest = std::max(highest, box->transform().position().y);
    }
    // Crossing the triangles' inner edges must not kick it into the air (without smoothing the box
    // hops at several m/s); what remains is a rocking of a few centimetres per second.
    EXPECT_GE(box->transform().position().z, 180.0f);
    EXPECT_LT(worstLift, 0.3f);
    EXPECT_GT(lowest, 0.46f);
    EXPECT_LT(highest, 0.52f);
    EXPECT_NEAR(box->transform().position().x, 0.0f, 0.1f);
}

namespace {
// A small pile of bodies that knock into each other: boxes, spheres and a capsule.
std::vector<float> RunPile(int steps) {
    // Each run builds its own runtime, so nothing carries over from the run before. This repeats
    // the fixture's set-up, as the function is called from a plain TEST.
    Runtime rt;
    InstallPhysics(rt);
    PhysicsSettings::ResetToDefaults();
    rt.clock().fixedDeltaTime = kDt;
    Scene& s = rt.ActiveScene();
    GameObject* floor = s.CreateObject("Floor");
    floor->transform().SetPosition(Vec3(0, -0.5f, 0));
    floor->AddComponent<BoxCollider>()->SetSize(Vec3(100, 1, 100));
    std::vector<GameObject*> objs;
    for (int i = 0; i < 12; ++i) {
        GameObject* o = s.CreateObject("Body");
        // Heights go from 1 to 13.1 m, with small sideways offsets so that the bodies land on one
        // another off centre and the contacts become varied.
        o->transform().SetPosition(Vec3(0.3f * (i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)));
        o->transform().SetEulerAngles(Vec3(10.0f * i, 7.0f * i, 0));
        if (i % 3 == 0)
            o->AddComponent<SphereCollider>();
        if (i % 3 == 1)
            o->AddComponent<BoxCollider>();
        if (i % 3 == 2)
            o->AddComponent<CapsuleCollider>()->SetHeight(1.5f);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetMass(1.0f + i);
        rb->SetVelocity(Vec3(0.5f * i, 0, -0.3f * i));
        objs.push_back(o);
    }
    rt.RunFrames(steps, kDt);
    std::vector<float> out;
    for (GameObject* o : objs) {
        Vec3 p = o->transform().position();
        Quat q = o->transform().rotation();
        // Seven floats per body in creation order, 84 in all, so equal positions in two results
        // belong to the same body.
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}
}  // namespace

TEST(Determinism, TenThousandStepsAreBitIdentical) {
    std::vector<float> a = RunPile(10000);
    std::vector<float> b = RunPile(10000);
    // Must stop the test on a mismatch, because memcmp reads the length of a from both buffers.
    ASSERT_EQ(a.size(), b.size());
    // Comparing bytes is stricter than comparing values: even 0.0 against -0.0 would count as a
    // difference. At 0.02 s a step the runs cover 200 s, giving a tiny divergence time to grow.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // And the pile did move (the comparison means something).
    std::vector<float> early = RunPile(1);
    EXPECT_NE(std::memcmp(a.data(), early.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace phystest
