// Wheel colliders on ray casts. Each step, before the world steps, every wheel of a body casts its
// suspension ray, pushes the body up with an implicit spring-damper that carries the wheel's share
// of the weight (so a resting car sits at the target position at any step length), and grips the
// ground with impulses bounded by the friction curves. Impulses never exceed what stops the slip,
// which keeps the car free of jitter at coarse steps.
#include "engine/physics/detail/RayCast.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------- curves and wheel state

float WheelFrictionCurve::Evaluate(float slip) const {
    float s = std::abs(slip);
    float es = std::max(extremumSlip, 1e-4f);
    float as = std::max(asymptoteSlip, es + 1e-4f);
    float v;
    if (s <= es) {
        float x = s / es;
        v = extremumValue * x * (2.0f - x);  // rises from 0, flat at the extremum
    } else if (s < as) {
        float t = (s - es) / (as - es);
        v = extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
    } else {
        v = asymptoteValue;
    }
    return std::max(0.0f, v * stiffness);
}

void SuspensionSpring::Describe(FieldBuilder<SuspensionSpring>& f) {
    f.Field("spring", &SuspensionSpring::spring);
    f.Field("damper", &SuspensionSpring::damper);
    f.Field("targetPosition", &SuspensionSpring::targetPosition);
}

void WheelFrictionCurve::Describe(FieldBuilder<WheelFrictionCurve>& f) {
    f.Field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    f.Field("extremumValue", &WheelFrictionCurve::extremumValue);
    f.Field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    f.Field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    f.Field("stiffness", &WheelFrictionCurve::stiffness);
}

float WheelCollider::rpm() const {
    return omega_ * 60.0f / (2.0f * kPi);
}

Vec3 WheelCollider::MountPoint() const {
    return transform()->TransformPoint(center);
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
    Quat wr = transform()->rotation();
    Vec3 up = wr * math::kUp;
    float ext = poseValid_ ? extension_ : std::max(suspensionDistance, 0.0f);
    position = MountPoint() - up * ext;
    rotation = glm::normalize(wr * math::AngleAxis(steerAngle_, math::kUp) *
                              math::AngleAxis(spinAngle_, math::kRight));
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_)
        return false;
    hit = hit_;
    return true;
}

ShapeDesc WheelCollider::Shape() const {
    ShapeDesc d;
    d.kind = ShapeKind::Wheel;
    d.center = center;
    d.radius = radius;
    return d;
}

void WheelCollider::Describe(Fields& f) {
    f.Field("center", &WheelCollider::center);
    f.Field("radius", &WheelCollider::radius);
    f.Field("mass", &WheelCollider::mass);
    f.Field("wheelDampingRate", &WheelCollider::wheelDampingRate);
    f.Field("suspensionDistance", &WheelCollider::suspensionDistance);
    f.Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
    f.Field("suspensionSpring", &WheelCollider::suspensionSpring);
    f.Field("forwardFriction", &WheelCollider::forwardFriction);
    f.Field("sidewaysFriction", &WheelCollider::sidewaysFriction);
}

namespace physics_detail {

namespace {

constexpr int kFrictionIterations = 4;

ColliderRec* RayCollider(const btCollisionWorld::LocalRayResult& rr) {
    int child = rr.m_localShapeInfo ? rr.m_localShapeInfo->m_triangleIndex : -1;
    return ColliderOf(rr.m_collisionObject, child);
}

// The wheel's ray: solid colliders of other bodies and static ground, on layers the wheel meets.
// The nearest hit wins. Where faces coincide (a crossroad's ground flush with the road) Bullet would
// keep whichever it met first, and that follows the order of its trees, which changes as colliders
// come and go; such ties go to the collider made first instead, a property of the level alone.
struct WheelRay : btCollisionWorld::RayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to, const BodyRec* s, std::uint32_t m)
        : from(from), to(to), self(s), mask(m) {
        // The default convex ray cast is only millimetre-exact, which a stiff spring turns into
        // jitter; the GJK cast is exact to well below that.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    btVector3 from, to;
    const BodyRec* self;
    std::uint32_t mask;
    ColliderRec* hitRec = nullptr;
    float fraction = 1.0f;
    btVector3 m_hitPointWorld{0, 0, 0};
    btVector3 m_hitNormalWorld{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getInternalType() == btCollisionObject::CO_GHOST_OBJECT)
            return false;
        if (o->getUserIndex() == kBodyTag) {
            auto* b = static_cast<const BodyRec*>(o->getUserPointer());
            return b != self && (b->layers & mask) != 0;
        }
        if (o->getUserIndex() == kColliderTag) {
            auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
            return !r->trigger && ((mask >> r->layer) & 1u);
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
        ColliderRec* r = RayCollider(rr);
        if (!r || r->trigger || !((mask >> r->layer) & 1u))
            return m_closestHitFraction;
        float f = rr.m_hitFraction;
        btVector3 n = normalInWorldSpace
                          ? rr.m_hitNormalLocal
                          : rr.m_collisionObject->getWorldTransform().getBasis() * rr.m_hitNormalLocal;
        // At the same distance: the collider made first, and within one mesh the most upright face.
        bool better = !hitRec || f < fraction ||
                      (f == fraction &&
                       (r->id < hitRec->id || (r->id == hitRec->id && n.getY() > m_hitNormalWorld.getY())));
        if (better) {
            hitRec = r;
            fraction = f;
            m_collisionObject = rr.m_collisionObject;
            m_hitNormalWorld = n;
            m_hitPointWorld.setInterpolate3(from, to, f);
        }
        // Bullet passes on only hits nearer than this: let those at the same distance through.
        m_closestHitFraction = std::min(1.0f, std::nextafter(fraction, 2.0f));
        return m_closestHitFraction;
    }
};

// Shares of the body's weight each wheel carries at rest: the least-squares split whose forces and
// moments about the centre of mass balance (equal shares when the wheels stand in a line).
void SprungMasses(const std::vector<Vec3>& p, float mass, std::vector<float>& out) {
    std::size_t n = p.size();
    out.assign(n, n ? mass / static_cast<float>(n) : 0.0f);
    if (n < 3)
        return;
    glm::dmat3 M(0.0);
    for (const Vec3& q : p) {
        glm::dvec3 a(1.0, q.x, q.z);
        M += glm::outerProduct(a, a);
    }
    if (std::abs(glm::determinant(M)) < 1e-9)
        return;
    glm::dvec3 y = glm::inverse(M) * glm::dvec3(mass, 0.0, 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(std::max(0.0, y.x + y.y * p[i].x + y.z * p[i].z));
        sum += out[i];
    }
    if (sum <= 0) {
        out.assign(n, mass / static_cast<float>(n));
        return;
    }
    for (float& v : out)
        v = static_cast<float>(v * mass / sum);
}

// The wheel's own moment of inertia about its axle (a solid disc).
float WheelInertia(const WheelCollider& wc) {
    float radius = std::max(wc.radius, 0.01f);
    return std::max(0.5f * std::max(wc.mass, 0.01f) * radius * radius, 1e-3f);
}

float GripAt(const WheelFrictionCurve& c, float slidingSlip) {
    return c.Evaluate(std::max(std::abs(slidingSlip), c.extremumSlip));
}

// A dynamic body lighter than this share of the car's mass is stood on as fixed ground.
constexpr float kLooseShare = 0.25f;

void ApplyAt(btRigidBody& body, btRigidBody* ground, const btVector3& impulse, const btVector3& rel,
             const btVector3& point) {
    body.applyImpulse(impulse, rel);
    if (ground && ground->getInvMass() > 0) {
        ground->activate(true);
        ground->applyImpulse(-impulse, point - ground->getCenterOfMassPosition());
    }
}

btVector3 RelativeVelocity(const btRigidBody& body, const btVector3& rel, const btRigidBody* ground,
                           const btVector3& point) {
    btVector3 v = body.getVelocityInLocalPoint(rel);
    if (ground)
        v -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
    return v;
}

}  // namespace

void WorldImpl::SimulateWheels(float dt) {
    for (auto& bp : bodies) {
        if (!bp->wheels.empty())
            SimulateWheelsOf(*bp, dt);
    }
}

void WorldImpl::SimulateWheelsOf(BodyRec& b, float dt) {
    btRigidBody& body = *b.body;
    bool dynamic = !b.kinematic && body.getInvMass() > 0;
    ShareWeight(b);
    wheelWork.assign(b.wheels.size(), WheelWork{});
    for (std::size_t i = 0; i < b.wheels.size(); ++i) {
        WheelWork& k = wheelWork[i];
        k.w = b.wheels[i]->wheel();
        k.w->sprungMass_ = wheelShares[i];
        if (ProbeWheel(b, k, dt) && dynamic)
            Suspend(b, k, wheelShares[i], dt);
    }
    if (dynamic) {
        // The suspension impulses, computed from one common state (each wheel carries its share,
        // so together they make the whole correction, whatever the order of the wheels).
        for (WheelWork& k : wheelWork) {
            if (k.grounded && k.lambda > 0)
                ApplyAt(body, k.ground, k.up * k.lambda, k.rel, k.point);
        }
        Grip(body);
    }
    RecordSlip(body, dynamic);
    ApplyBrakes(dt);
}

void WorldImpl::ReserveWheelWork(const BodyRec& b) {
    wheelWork.reserve(b.wheels.size());
    wheelMounts.reserve(b.wheels.size());
    wheelShares.reserve(b.wheels.size());
}

void WorldImpl::ShareWeight(const BodyRec& b) {
    const btRigidBody& body = *b.body;
    btVector3 com = body.getCenterOfMassPosition();
    Quat bodyRotInv = glm::inverse(ToGlm(body.getWorldTransform().getRotation()));
    wheelMounts.clear();
    for (ColliderRec* r : b.wheels)
        wheelMounts.push_back(bodyRotInv * (r->wheel()->MountPoint() - ToGlm(com)));
    SprungMasses(wheelMounts, b.rb->mass(), wheelShares);
}

bool WorldImpl::ProbeWheel(const BodyRec& b, WheelWork& k, float dt) {
    WheelCollider& wc = *k.w;
    wc.poseValid_ = true;
    Quat wr = wc.transform()->rotation();
    Vec3 up = wr * math::kUp;
    Vec3 mount = wc.MountPoint();
    float radius = std::max(wc.radius, 0.01f);
    float travel = std::max(wc.suspensionDistance, 0.0f);
    k.radius = radius;
    k.travel = travel;
    k.inertia = WheelInertia(wc);

    // From one radius above the mount, so a wheel pressed past its travel still finds the ground.
    btVector3 from = ToBt(mount + up * radius);
    btVector3 to = ToBt(mount - up * (travel + radius));
    WheelRay ray(from, to, &b, settings.CollisionMask(wc.gameObject()->layer()));
    CastRay(*this, from, to, ray);

    // Free spin-up under motor torque and the wheel's own damping (implicit, so it cannot flip).
    wc.omega_ =
        (wc.omega_ + wc.motorTorque_ * dt / k.inertia) / (1.0f + wc.wheelDampingRate * dt / k.inertia);

    if (!ray.hasHit()) {
        wc.slipF_ = wc.slipS_ = 0;
        wc.grounded_ = false;
        wc.extension_ = travel;
        wc.hit_ = WheelHit{};
        return false;
    }
    k.fromMount = ray.fraction * (travel + 2 * radius) - radius;
    float extension = std::clamp(k.fromMount - radius, 0.0f, travel);
    k.compression = travel - extension;
    wc.grounded_ = true;
    wc.extension_ = extension;

    btVector3 point = ray.m_hitPointWorld;
    btVector3 normal = ray.m_hitNormalWorld.safeNormalize();
    btVector3 upB = ToBt(up);
    k.grounded = true;
    k.point = point;
    k.normal = normal;
    k.up = upB;
    k.rel = point + upB * wc.forceAppPointDistance - b.body->getCenterOfMassPosition();
    // Ground that moves (another body) takes the reaction and lends its velocity; but a loose thing much
    // lighter than the car (a cone, a figure's limb) is stood on as fixed ground. Pressed into the road
    // by the whole car's weight it would spring back out at a speed that reads as a violent compression,
    // and the suspension would throw the car metres up.
    if (ray.hitRec && ray.hitRec->body) {
        btRigidBody* ground = ray.hitRec->body->body.get();
        float groundMass = ground->getInvMass() > 0 ? 1.0f / ground->getInvMass() : 0.0f;
        if (groundMass == 0 || groundMass >= kLooseShare * b.rb->mass())
            k.ground = ground;
    }

    // Steered wheel directions on the ground plane.
    Quat steer = math::AngleAxis(wc.steerAngle_, math::kUp);
    btVector3 fwd0 = ToBt(wr * steer * math::kForward);
    btVector3 fwd = fwd0 - normal * normal.dot(fwd0);
    if (fwd.length2() < 1e-8f)
        fwd = upB.cross(normal).cross(normal);
    fwd.safeNormalize();
    k.fwd = fwd;
    k.side = normal.cross(fwd);

    WheelHit& hit = wc.hit_;
    hit.point = ToGlm(point);
    hit.normal = ToGlm(normal);
    hit.forwardDir = ToGlm(k.fwd);
    hit.sidewaysDir = ToGlm(k.side);
    hit.collider = ray.hitRec ? ray.hitRec->collider : nullptr;
    hit.forwardSlip = wc.slipF_;
    hit.sidewaysSlip = wc.slipS_;
    hit.force = 0;
    return true;
}

void WorldImpl::Suspend(const BodyRec& b, WheelWork& k, float share, float dt) {
    WheelCollider& wc = *k.w;
    const btRigidBody& body = *b.body;
    const Vec3 up = ToGlm(k.up);
    // Suspension: implicit spring-damper about the target, plus the wheel's share of the weight.
    float ms = std::max(share, 1e-3f * b.rb->mass());
    float gUp = b.rb->useGravity() ? std::max(0.0f, -glm::dot(settings.gravity, up)) : 0.0f;
    // How fast the mount closes in on the ground along the suspension axis: motion along
    // the ground's surface does not compress a suspension, however the car is tilted.
    btVector3 vRel = RelativeVelocity(body, k.rel, k.ground, k.point);
    float axisOnNormal = std::max(k.up.dot(k.normal), 0.2f);
    float compressionSpeed = -vRel.dot(k.normal) / axisOnNormal;
    float k1 = std::max(wc.suspensionSpring.spring, 0.0f);
    float c1 = std::max(wc.suspensionSpring.damper, 0.0f);
    float target = std::clamp(wc.suspensionSpring.targetPosition, 0.0f, 1.0f) * k.travel;
    float err = k.compression - target;
    float soft = k1 * dt + c1;
    float force = (k1 * err + soft * compressionSpeed) / (1.0f + soft * dt / ms);
    float lambda = std::max(0.0f, (force + ms * gUp) * dt);
    if (k.fromMount - k.radius <= 0.0f) {
        // At the end of its travel the suspension is rigid: it stops the compression and
        // lifts the mount back above its lowest point (each wheel for its share of the mass).
        float pressedIn = k.radius - k.fromMount;
        lambda =
            std::max(lambda, ms * (std::max(compressionSpeed, 0.0f) + 0.2f * pressedIn / dt) + ms * gUp * dt);
    }
    k.lambda = lambda;  // applied once every wheel has seen the same body motion
    k.load = lambda / dt;
    wc.hit_.force = k.load;

    btVector3 at = k.point + k.up * wc.forceAppPointDistance;
    k.denomF = body.computeImpulseDenominator(at, k.fwd) + k.radius * k.radius / k.inertia;
    k.denomS = body.computeImpulseDenominator(at, k.side);
    // A tyre that held last step grips up to the curve's peak; one that slid grips as the curve
    // says at the speed it slid with (falling towards the asymptote).
    k.capF = GripAt(wc.forwardFriction, wc.slipF_) * k.load * dt;
    k.capS = GripAt(wc.sidewaysFriction, wc.slipS_) * k.load * dt;
}

void WorldImpl::Grip(btRigidBody& body) {
    // Sequential impulses towards zero slip, bounded by the curves at this step's slip and load.
    for (int it = 0; it < kFrictionIterations; ++it) {
        for (WheelWork& k : wheelWork) {
            if (!k.grounded || k.load <= 0)
                continue;
            WheelCollider& wc = *k.w;
            btVector3 vRel = RelativeVelocity(body, k.rel, k.ground, k.point);
            float slipF = wc.omega_ * k.radius - vRel.dot(k.fwd);
            float slipS = vRel.dot(k.side);
            float newF = k.accF + (k.denomF > 0 ? slipF / k.denomF : 0.0f);
            float newS = k.accS + (k.denomS > 0 ? -slipS / k.denomS : 0.0f);
            // Each direction within its own curve's grip, and together within the larger of
            // the two (a friction circle that shrinks as the tyre slides).
            newF = std::clamp(newF, -k.capF, k.capF);
            newS = std::clamp(newS, -k.capS, k.capS);
            float limit = std::max(k.capF, k.capS);
            float total = std::sqrt(newF * newF + newS * newS);
            if (total > limit && total > 0) {
                newF *= limit / total;
                newS *= limit / total;
            }
            float dF = newF - k.accF, dS = newS - k.accS;
            k.accF = newF;
            k.accS = newS;
            if (dF == 0 && dS == 0)
                continue;
            ApplyAt(body, k.ground, k.fwd * dF + k.side * dS, k.rel, k.point);
            wc.omega_ -= dF * k.radius / k.inertia;
        }
    }
}

void WorldImpl::RecordSlip(const btRigidBody& body, bool dynamic) {
    // What the grip could not cancel is the sliding speed of each tyre.
    for (WheelWork& k : wheelWork) {
        if (!k.grounded)
            continue;
        WheelCollider& wc = *k.w;
        if (!dynamic || k.load <= 0) {
            wc.slipF_ = wc.slipS_ = 0;
            continue;
        }
        btVector3 vRel = RelativeVelocity(body, k.rel, k.ground, k.point);
        wc.slipF_ = wc.omega_ * k.radius - vRel.dot(k.fwd);
        wc.slipS_ = vRel.dot(k.side);
        wc.hit_.forwardSlip = wc.slipF_;
        wc.hit_.sidewaysSlip = wc.slipS_;
    }
}

void WorldImpl::ApplyBrakes(float dt) {
    // Brakes hold the wheel; the grip passes the hold on to the body in the next step.
    for (WheelWork& k : wheelWork) {
        WheelCollider& wc = *k.w;
        float stop = wc.brakeTorque_ * dt / k.inertia;
        wc.omega_ = std::abs(wc.omega_) <= stop ? 0.0f : wc.omega_ - std::copysign(stop, wc.omega_);
        wc.spinAngle_ = math::Repeat(wc.spinAngle_ + wc.omega_ * dt * kRad2Deg, 360.0f);
    }
}

}  // namespace physics_detail
}  // namespace engine
