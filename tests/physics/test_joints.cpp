// Joints: a hinge keeps its pendulum on its circle and in its plane, a cone-twist chain flies as one
// when only one link is pushed, a joint breaks above its breaking force and holds below it, and a
// joint whose body leaves the world is made again when the body comes back.
#include "tests/physics/PhysicsFixture.h"

#include "engine/physics/Joint.h"

namespace phystest {
namespace {

using Joints = PhysicsFixture;

TEST_F(Joints, AHingeToTheWorldSwingsOnItsCircleInItsPlane) {
    // A bob 2 m beside its pivot, hinged about the world z axis: it falls on a circle in the x-y plane.
    GameObject* bob = Box("Bob", Vec3(2, 10, 0), Vec3(0.4f));
    Body(bob, 3);
    auto* hinge = bob->AddComponent<HingeJoint>();
    hinge->anchor = Vec3(-2, 0, 0);  // the pivot, in the bob's space
    hinge->axis = Vec3(0, 0, 1);
    const Vec3 pivot(0, 10, 0);
    float lowest = 10;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        Vec3 p = bob->transform().position();
        ASSERT_NEAR(glm::distance(p, pivot), 2.0f, 0.05f) << "step " << i;
        ASSERT_NEAR(p.z, 0.0f, 1e-3f) << "step " << i;
        lowest = std::min(lowest, p.y);
    }
    EXPECT_TRUE(hinge->IsHolding());
    EXPECT_LT(lowest, 8.1f) << "it swung down through the bottom of its circle";
}

TEST_F(Joints, AConeTwistChainPushedAtOneLinkFliesAsOne) {
    // Three links in a row along x, each held to the one before at the point between them.
    std::vector<Rigidbody*> links;
    for (int i = 0; i < 3; ++i) {
        GameObject* o = Box("Link" + std::to_string(i), Vec3(static_cast<float>(i), 5, 0), Vec3(0.8f));
        links.push_back(Body(o, 2));
        if (i > 0) {
            auto* j = o->AddComponent<ConeTwistJoint>();
            j->connectedBody = Ref<Rigidbody>(links[static_cast<std::size_t>(i - 1)]);
            j->anchor = Vec3(-0.5f, 0, 0);
            j->axis = Vec3(1, 0, 0);
        }
    }
    Steps(1);
    links[1]->AddForce(Vec3(0, 0, 3000), ForceMode::Acceleration);  // 60 m/s on the middle link alone
    Steps(1);
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        for (int k = 1; k < 3; ++k) {
            float d = glm::distance(links[static_cast<std::size_t>(k)]->position(),
                                    links[static_cast<std::size_t>(k - 1)]->position());
            ASSERT_LT(d, 1.25f) << "links " << k - 1 << "-" << k << " at step " << i;
        }
    }
    for (Rigidbody* l : links)
        EXPECT_GT(l->position().z, 10.0f) << l->gameObject()->name() << " was carried along";
}

TEST_F(Joints, AJointBreaksAboveItsBreakingForceAndHoldsBelowIt) {
    struct Case {
        float breakForce;
        bool breaks;
    };
    // A 10 kg weight hung from the world pulls with about 98 N.
    for (const Case& c : {Case{50, true}, Case{500, false}, Case{Joint::kUnbreakable, false}}) {
        SCOPED_TRACE(c.breakForce);
        GameObject* weight = Box("Weight", Vec3(0, 10, 0), Vec3(0.5f));
        Body(weight, 10);
        auto* j = weight->AddComponent<ConeTwistJoint>();
        j->anchor = Vec3(0, 1, 0);
        j->axis = Vec3(0, 1, 0);
        j->breakForce = c.breakForce;
        Steps(30);
        EXPECT_EQ(j->broken(), c.breaks);
        EXPECT_EQ(j->IsHolding(), !c.breaks);
        if (c.breaks)
            EXPECT_LT(weight->transform().position().y, 9.0f) << "it fell once free";
        else
            EXPECT_NEAR(weight->transform().position().y, 10.0f, 0.05f);
        Destroy(*weight);
        Steps(1);
    }
}

TEST_F(Joints, AJointWaitsForItsBodiesAndIsMadeAgainWhenOneComesBack) {
    GameObject* post = Box("Post", Vec3(0, 5, 0), Vec3(0.5f));
    Rigidbody* postBody = Body(post, 1);
    postBody->SetIsKinematic(true);
    GameObject* arm = Box("Arm", Vec3(1, 5, 0), Vec3(0.5f));
    Body(arm, 1);
    auto* j = arm->AddComponent<HingeJoint>();
    j->connectedBody = Ref<Rigidbody>(postBody);
    j->anchor = Vec3(-1, 0, 0);
    j->axis = Vec3(0, 0, 1);
    Steps(1);
    EXPECT_TRUE(j->IsHolding());
    postBody->SetEnabled(false);  // the connected body leaves the world: nothing is held
    Steps(1);
    EXPECT_FALSE(j->IsHolding());
    arm->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
    arm->transform().SetPosition(Vec3(1, 5, 0));
    postBody->SetEnabled(true);
    Steps(30);
    EXPECT_TRUE(j->IsHolding());
    EXPECT_NEAR(glm::distance(arm->transform().position(), post->transform().position()), 1.0f, 0.05f);
    Destroy(*post);  // and goes for good: the joint lets go without harm
    Steps(5);
    EXPECT_FALSE(j->IsHolding());
}

}  // namespace
}  // namespace phystest
