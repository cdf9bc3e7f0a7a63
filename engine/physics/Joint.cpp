// Joints as Bullet constraints: the components join their scene's world when enabled; the world makes
// the constraint once both bodies are in it, keeps its frames when a body is rebuilt, takes it out
// before a body leaves, and notices after each step whether it broke.
#include "engine/physics/Joint.h"

#include "engine/core/Log.h"
#include "engine/physics/detail/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

using physics_detail::ToBt;

Joint::~Joint() {
    if (world_)
        world_->impl().RemoveJoint(*this);
}

void Joint::OnEnable() {
    broken_ = false;
    PhysicsWorld::Of(*this).impl().AddJoint(*this);
}

void Joint::OnDisable() {
    if (world_)
        world_->impl().RemoveJoint(*this);
}

void Joint::OnDestroy() {
    if (world_)
        world_->impl().RemoveJoint(*this);
}

bool Joint::IsHolding() const {
    return rec_ && rec_->constraint;
}

void Joint::DescribeJoint(Fields& f) {
    f.Field("connectedBody", &Joint::connectedBody);
    f.Field("anchor", &Joint::anchor);
    f.Field("axis", &Joint::axis);
    f.Field("breakForce", &Joint::breakForce);
    f.Field("enableCollision", &Joint::enableCollision);
}

void HingeJoint::Describe(Fields& f) {
    DescribeJoint(f);
    f.Field("useLimits", &HingeJoint::useLimits);
    f.Field("minAngle", &HingeJoint::minAngle);
    f.Field("maxAngle", &HingeJoint::maxAngle);
}

void ConeTwistJoint::Describe(Fields& f) {
    DescribeJoint(f);
    f.Field("swingAxis", &ConeTwistJoint::swingAxis);
    f.Field("swing1Span", &ConeTwistJoint::swing1Span);
    f.Field("swing2Span", &ConeTwistJoint::swing2Span);
    f.Field("twistSpan", &ConeTwistJoint::twistSpan);
}

namespace physics_detail {

namespace {

constexpr float kJointErp = 0.8f;

Vec3 Unit(const Vec3& v, const Vec3& fallback) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

// An orthonormal frame whose first axis is `primary`, its second as close to `secondary` as allows.
btMatrix3x3 Basis(const Vec3& primary, const Vec3& secondary) {
    Vec3 x = Unit(primary, Vec3(1, 0, 0));
    Vec3 y = secondary - x * glm::dot(secondary, x);
    if (glm::length(y) < 1e-4f) {
        Vec3 other = std::abs(x.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        y = other - x * glm::dot(other, x);
    }
    y = glm::normalize(y);
    Vec3 z = glm::cross(x, y);
    // Columns are the frame's axes in world space.
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// The joint's frame in world space. A hinge turns about the frame's z axis; a cone twists about x.
btTransform WorldFrame(const Joint& j) {
    const Transform& t = *j.transform();
    Vec3 at = t.TransformPoint(j.anchor);
    Vec3 axis = t.TransformDirection(j.axis);
    btMatrix3x3 m;
    if (auto* cone = dynamic_cast<const ConeTwistJoint*>(&j)) {
        m = Basis(axis, t.TransformDirection(cone->swingAxis));
    } else {
        // z along the axis: the basis of (axis, anything) with its columns turned x -> z.
        btMatrix3x3 b = Basis(axis, Vec3(0, 1, 0));
        btVector3 x = b.getColumn(0), y = b.getColumn(1), z = b.getColumn(2);
        m = btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z());
    }
    return btTransform(m, ToBt(at));
}

// Bullet compares impulses per step: the force the joint may take, over the step's length.
btScalar BreakingImpulse(const Joint& j, float dt) {
    return j.breakForce >= Joint::kUnbreakable ? SIMD_INFINITY : std::max(j.breakForce, 0.0f) * dt;
}

// From a frame in a body object's unscaled frame to the frame Bullet keeps (centre of mass).
btTransform InBody(const BodyRec* b, const btTransform& inObject) {
    if (!b)
        return inObject;  // the world: the fixed body sits at the origin
    return btTransform(btMatrix3x3::getIdentity(), ToBt(-b->com)) * inObject;
}

}  // namespace

void WorldImpl::AddJoint(Joint& j) {
    if (j.rec_)
        return;
    auto rec = std::make_unique<JointRec>();
    rec->joint = &j;
    j.rec_ = rec.get();
    j.world_ = &owner;
    joints.push_back(std::move(rec));
}

void WorldImpl::RemoveJoint(Joint& j) {
    JointRec* r = j.rec_;
    if (!r)
        return;
    if (r->constraint)
        world->removeConstraint(r->constraint.get());
    j.rec_ = nullptr;
    j.world_ = nullptr;
    std::erase_if(joints, [r](const std::unique_ptr<JointRec>& p) { return p.get() == r; });
}

void WorldImpl::SyncJoints(float dt) {
    for (auto& rp : joints) {
        JointRec& r = *rp;
        Joint& j = *r.joint;
        if (r.constraint) {
            r.constraint->setBreakingImpulseThreshold(BreakingImpulse(j, dt));
            continue;
        }
        if (j.broken_)
            continue;
        Rigidbody* own = j.gameObject()->GetComponent<Rigidbody>();
        if (!own || own->IsDestroying()) {
            if (!r.warned)
                Log::Warningf("Joint on '{}' has no Rigidbody on its object; it holds nothing",
                              j.gameObject()->Path());
            r.warned = true;
            continue;
        }
        BodyRec* a = own->rec_;
        if (!a || own->world_ != &owner || !a->inWorld)
            continue;  // waits for its body
        BodyRec* b = nullptr;
        if (j.connectedBody.slot()) {  // a connected body was given: none once it is gone, not the world
            Rigidbody* other = j.connectedBody.get();
            if (!other || other->IsDestroying() || !other->rec_ || other->world_ != &owner ||
                !other->rec_->inWorld || other->rec_ == a)
                continue;
            b = other->rec_;
        }
        // The rest pose is the pose of the moment: the frame seen from each body's object.
        btTransform frame = WorldFrame(j);
        auto objectPose = [this](const BodyRec& body) {
            return BodyTransformFromObject(body) *
                   btTransform(btMatrix3x3::getIdentity(), ToBt(body.com)).inverse();
        };
        r.a = a;
        r.b = b;
        r.frameA = objectPose(*a).inverse() * frame;
        r.frameB = b ? objectPose(*b).inverse() * frame : frame;
        btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
        btTransform inA = InBody(a, r.frameA), inB = InBody(b, r.frameB);
        if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
            auto c = std::make_unique<btHingeConstraint>(*a->body, bodyB, inA, inB);
            if (hinge->useLimits)
                c->setLimit(Radians(std::min(hinge->minAngle, hinge->maxAngle)),
                            Radians(std::max(hinge->minAngle, hinge->maxAngle)));
            r.constraint = std::move(c);
        } else if (auto* cone = dynamic_cast<ConeTwistJoint*>(&j)) {
            auto c = std::make_unique<btConeTwistConstraint>(*a->body, bodyB, inA, inB);
            c->setLimit(Radians(std::max(cone->swing1Span, 0.0f)), Radians(std::max(cone->swing2Span, 0.0f)),
                        Radians(std::max(cone->twistSpan, 0.0f)));
            r.constraint = std::move(c);
        } else {
            continue;
        }
        r.constraint->setBreakingImpulseThreshold(BreakingImpulse(j, dt));
        // A sudden push (a figure run over) stretches a chain of joints within its step, as the linked
        // parts spin: the stretch is taken out within a few steps rather than the default dozen.
        for (int axis = 0; axis < 3; ++axis)
            r.constraint->setParam(BT_CONSTRAINT_ERP, kJointErp, axis);
        world->addConstraint(r.constraint.get(), !j.enableCollision);
        a->body->activate(true);
        if (b)
            b->body->activate(true);
    }
}

void WorldImpl::CheckJoints() {
    for (auto& rp : joints) {
        JointRec& r = *rp;
        if (!r.constraint || r.constraint->isEnabled())
            continue;
        // Bullet switched it off: it took more than its breaking force. It stays broken.
        world->removeConstraint(r.constraint.get());
        r.constraint.reset();
        r.a = r.b = nullptr;
        r.joint->broken_ = true;
    }
}

void WorldImpl::DropJointsOf(const BodyRec& body) {
    for (auto& rp : joints) {
        JointRec& r = *rp;
        if (!r.constraint || (r.a != &body && r.b != &body))
            continue;
        // Made again, from the poses of that moment, once both bodies are back.
        world->removeConstraint(r.constraint.get());
        r.constraint.reset();
        r.a = r.b = nullptr;
    }
}

void WorldImpl::ReframeJointsOf(const BodyRec& body) {
    for (auto& rp : joints) {
        JointRec& r = *rp;
        if (!r.constraint || (r.a != &body && r.b != &body))
            continue;
        btTransform inA = InBody(r.a, r.frameA), inB = InBody(r.b, r.frameB);
        if (auto* hinge = dynamic_cast<btHingeConstraint*>(r.constraint.get()))
            hinge->setFrames(inA, inB);
        else if (auto* cone = dynamic_cast<btConeTwistConstraint*>(r.constraint.get()))
            cone->setFrames(inA, inB);
    }
}

void WorldImpl::DropAllJoints() {
    for (auto& rp : joints) {
        if (rp->constraint)
            world->removeConstraint(rp->constraint.get());
        rp->joint->rec_ = nullptr;
        rp->joint->world_ = nullptr;
    }
    joints.clear();
}

}  // namespace physics_detail
}  // namespace engine
