// Joints: constraints that hold the rigid body on their object to another body (or to the world),
// as Bullet constraints. A joint takes the two bodies' poses at the moment it joins the world as its
// rest pose, and breaks for good when holding them together takes more than its breaking force.
//  HingeJoint      turns about one axis only, optionally between two angles (a knee, an elbow, a door);
//  ConeTwistJoint  swings its axis inside a cone and twists about it within limits (a shoulder, a neck).
// The joint needs a Rigidbody on its own object; while either body is out of the world it waits.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <limits>

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct JointRec;
struct WorldImpl;
}  // namespace physics_detail

class Joint : public Component {
  public:
    // The largest float: the joint never breaks.
    static constexpr float kUnbreakable = std::numeric_limits<float>::max();

    ~Joint() override;

    // The body this one is joined to; none: the world, at the joint's place.
    Ref<Rigidbody> connectedBody;
    // Where the bodies are held together and the joint's axis, in this object's local space.
    Vec3 anchor{0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    // Newtons the joint may take within one physics step before it breaks.
    float breakForce = kUnbreakable;
    // Whether the two joined bodies still collide with each other.
    bool enableCollision = false;

    // True once the joint broke; it holds nothing from then on (until it is disabled and enabled).
    bool broken() const { return broken_; }
    // True while a Bullet constraint holds the bodies (both are in the world and it has not broken).
    bool IsHolding() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  protected:
    static void DescribeJoint(Fields& f);

  private:
    friend struct physics_detail::WorldImpl;
    PhysicsWorld* world_ = nullptr;
    physics_detail::JointRec* rec_ = nullptr;
    bool broken_ = false;
};

class HingeJoint final : public Joint {
    BRIM_TYPE(HingeJoint)
  public:
    // Degrees about the axis, from the rest pose; applied when useLimits is set.
    bool useLimits = false;
    float minAngle = -45.0f;
    float maxAngle = 45.0f;

    static void Describe(Fields& f);
};

class ConeTwistJoint final : public Joint {
    BRIM_TYPE(ConeTwistJoint)
  public:
    // A second direction (local) fixing the cone's frame: swing1 turns the axis towards it, swing2
    // across it. Degrees, each a half-angle from the rest pose.
    Vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float swing1Span = 45.0f;
    float swing2Span = 45.0f;
    float twistSpan = 20.0f;

    static void Describe(Fields& f);
};

}  // namespace engine
