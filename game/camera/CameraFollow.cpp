// The chase camera's start routine, follow and orbit steps (physics rate), look-at and descent (frame
// rate), the final ramp's tighter grip and the boost effect switches.
#include "game/camera/CameraFollow.h"

#include <algorithm>

namespace VehicleBehaviour::Utils {

using engine::Quat;
using engine::Routine;
using engine::Transform;
using engine::Vec3;
using engine::Wait;
namespace tween = engine::tween;
namespace math = engine::math;

namespace {
// The camera never aims lower than this above the ground while following.
constexpr float kMinHeight = 0.5f;
// ChangeCameraLerp: both rates rise to this over this many seconds.
constexpr float kFinaleLerp = 10.0f;
constexpr float kFinaleLerpTime = 1.0f;
// Orbit mode's per-frame turn towards the car.
constexpr float kOrbitLookTime = 0.015f;
}  // namespace

void CameraFollow::Describe(engine::Fields& f) {
    f.Field("follow", &CameraFollow::follow)
        .Field("_volume", &CameraFollow::_volume)
        .Field("boostPadEffect", &CameraFollow::boostPadEffect)
        .Field("jerryCanEffect", &CameraFollow::jerryCanEffect)
        .Field("target", &CameraFollow::target)
        .Field("startOffset", &CameraFollow::startOffset)
        .Field("offset", &CameraFollow::offset)
        .Field("lerpPositionMultiplier", &CameraFollow::lerpPositionMultiplier)
        .Field("lerpRotationMultiplier", &CameraFollow::lerpRotationMultiplier)
        .Field("startDelay", &CameraFollow::startDelay)
        .Field("startEaseTime", &CameraFollow::startEaseTime)
        .Field("rotationRampTime", &CameraFollow::rotationRampTime)
        .Field("aimAhead", &CameraFollow::aimAhead)
        .Field("planeShotOffset", &CameraFollow::planeShotOffset)
        .Field("planeShotAim", &CameraFollow::planeShotAim)
        .Field("planeRideOffset", &CameraFollow::planeRideOffset)
        .Field("planeRideTime", &CameraFollow::planeRideTime)
        .Field("stop", &CameraFollow::stop)
        .Field("lookAt", &CameraFollow::lookAt);
}

void CameraFollow::OnCreate() {
    perRuntime().instance = this;
}

void CameraFollow::OnDestroy() {
    if (perRuntime().instance.get() == this)
        perRuntime().instance.reset();
}

void CameraFollow::OnStart() {
    if (auto* v = _volume.get())
        _blur = v->motionBlur();
    if (Transform* t = target.get()) {
        transform()->SetPosition(t->TransformPoint(startOffset));
        transform()->LookAt(*t);
    }
    StartRoutine(CameraStartRoutine());
}

// The rotation rate is remembered once every object of the scene has had its before-first-frame call
// (at the first physics step or frame). `offset` itself stays the driving offset throughout, so the
// stored tuning offsets, and a preset chosen on the main menu before play, always shape the driving
// position, and reading it tells the settings panel what the player chose.
void CameraFollow::BeginStart() {
    if (startBegun_)
        return;
    startBegun_ = true;
    drivingRotationMultiplier_ = lerpRotationMultiplier;
    lerpRotationMultiplier = 0;
    startBlend_ = 0;
}

Vec3 CameraFollow::CurrentOffset() const {
    if (startBlend_ >= 1)
        return offset;
    if (startBlend_ <= 0)
        return startOffset;
    return startOffset + (offset - startOffset) * startBlend_;
}

Routine CameraFollow::CameraStartRoutine() {
    co_await Wait::Until([this] { return gameStarted; });
    BeginStart();
    offsetTweener = tween::FromTo([this](const float& v) { startBlend_ = v; }, 0.0f, 1.0f, startEaseTime)
                        .SetEase(tween::Ease::InSine)
                        .SetDelay(startDelay)
                        .BindTo(this);
    tween::FromTo([this](const float& v) { lerpRotationMultiplier = v; }, 0.0f, drivingRotationMultiplier_,
                  rotationRampTime)
        .SetEase(tween::Ease::Linear)
        .SetDelay(startDelay)
        .BindTo(this);
}

void CameraFollow::StartCamera() {
    gameStarted = true;
}

void CameraFollow::KillOffsetTweener() {
    if (!offsetTweener.IsActive())
        return;
    offsetTweener.Kill(false);
    // A preset written now is followed at once; before play the camera keeps its start pose.
    if (gameStarted)
        startBlend_ = 1;
}

void CameraFollow::SnapBehindTarget() {
    Transform* t = target.get();
    if (!t || isRotating || stop || FramingPlane())
        return;
    Transform& me = *transform();
    Vec3 p = DesiredPosition(*t);
    if (p.y < kMinHeight)
        p.y = kMinHeight;
    me.SetPosition(p);
    me.LookAt(AimPoint(*t));
}

void CameraFollow::RotateAroundTarget(float rotationSpeed) {
    this->rotationSpeed = rotationSpeed;
    isRotating = true;
    stop = false;
}

void CameraFollow::ChangeCameraLerp() {
    tween::To([this] { return lerpRotationMultiplier; },
              [this](const float& v) { lerpRotationMultiplier = v; }, kFinaleLerp, kFinaleLerpTime)
        .BindTo(this);
    tween::To([this] { return lerpPositionMultiplier; },
              [this](const float& v) { lerpPositionMultiplier = v; }, kFinaleLerp, kFinaleLerpTime)
        .BindTo(this);
}

void CameraFollow::FramePlaneApproach(Transform& plane) {
    framedPlane_ = &plane;
    if (Transform* t = target.get()) {
        Vec3 ahead = t->forward();
        ahead.y = 0;
        float len = math::Magnitude(ahead);
        if (len >= 1e-3f)
            planeShotHeading_ = ahead / len;
    }
}

Vec3 CameraFollow::PlaneShotPosition(const Transform& car) const {
    const Vec3& h = planeShotHeading_;
    const Vec3 right{h.z, 0, -h.x};
    return car.position() + right * planeShotOffset.x + math::kUp * planeShotOffset.y + h * planeShotOffset.z;
}

Vec3 CameraFollow::PlaneShotAim(const Transform& car) const {
    const Vec3 c = car.position();
    const Transform* plane = framedPlane_.get();
    if (!plane)
        return c;
    return c + (plane->position() - c) * math::Clamp01(planeShotAim);
}

void CameraFollow::SetBoostEffect(bool active) {
    if (auto* j = jerryCanEffect.get())
        j->SetActive(false);
    if (auto* b = Blur())
        b->active = active;
    if (auto* p = boostPadEffect.get())
        p->SetActive(active);
}

void CameraFollow::SetJerryCanBoostEffect(bool active) {
    if (auto* p = boostPadEffect.get())
        p->SetActive(false);
    if (auto* b = Blur())
        b->active = active;
    if (auto* j = jerryCanEffect.get())
        j->SetActive(active);
}

void CameraFollow::OnPhysicsStep() {
    BeginStart();
    const float dt = engine::Time::FixedDeltaTime();
    if (isRotating) {
        OrbitStep(dt);
    } else {
        FollowStep(dt);
    }
}

void CameraFollow::FollowStep(float dt) {
    if (stop || !follow)
        return;
    Transform* t = target.get();
    if (!t)
        return;
    Transform& me = *transform();

    if (FramingPlane()) {
        // The turn to the aim point is the frame step's (the car and the plane move per frame).
        const Vec3 c = me.position();
        me.SetPosition(c + (PlaneShotPosition(*t) - c) *
                               math::Clamp01(dt * std::max(lerpPositionMultiplier, kFinaleLerp)));
        return;
    }

    const Quat r0 = me.rotation();
    me.LookAt(AimPoint(*t));
    const Quat r1 = me.rotation();

    const Vec3 desired = DesiredPosition(*t);
    const Vec3 c = me.position();
    Vec3 next = c + (desired - c) * math::Clamp01(dt * lerpPositionMultiplier);
    if (next.y < kMinHeight)
        next.y = kMinHeight;
    me.SetPositionAndRotation(next, math::Lerp(r0, r1, dt * lerpRotationMultiplier));
}

Vec3 CameraFollow::DesiredPosition(const Transform& t) const {
    const Vec3 p = t.position();
    const Vec3 w = t.TransformDirection(CurrentOffset());
    return {p.x + w.x, std::max(p.y + w.y, p.y), p.z + w.z};
}

Vec3 CameraFollow::AimPoint(const Transform& t) const {
    if (aimAhead <= 0)
        return t.position();
    // Ahead along the car's heading on the ground plane, so a car nosing up a ramp does not tip the
    // camera up into the sky.
    Vec3 ahead = t.forward();
    ahead.y = 0;
    float len = math::Magnitude(ahead);
    if (len < 1e-3f)
        return t.position();
    Vec3 back = CurrentOffset();
    back.y = 0;
    // The start move blends the aim too: from the car itself (how the camera faces it while it waits) to
    // the point ahead, so the car stays in the middle of the picture while the camera swings behind it.
    const float share = aimAhead * math::Clamp01(startBlend_);
    return t.position() + ahead / len * (share * math::Magnitude(back));
}

void CameraFollow::OrbitStep(float dt) {
    if (stop || lookAt)
        return;
    Transform* t = target.get();
    if (!t)
        return;
    transform()->RotateAround(t->position(), math::kUp, rotationSpeed * dt);
}

bool CameraFollow::RidingWithPlane() const {
    return FramingPlane() && lookAt && (stop || isRotating) && target.get() != nullptr;
}

void CameraFollow::OnFrame() {
    BeginStart();
    // The ride is placed after the frame's tweens have moved the plane (OnAfterFrame).
    if (RidingWithPlane())
        return;
    Transform* t = target.get();
    Transform& me = *transform();
    if (!stop && isRotating) {
        if (timer > 0) {
            // The last frame takes only what is left, so the descent is 2.5 units in all.
            const float drop = std::min(engine::Time::DeltaTime(), timer);
            Vec3 p = me.position();
            p.y -= drop;
            me.SetPosition(p);
            timer -= drop;
        }
        OrbitLook(engine::Time::DeltaTime());
    } else {
        orbitLookPending_ = false;
    }
    if (stop && lookAt && t) {
        me.LookAt(*t);
    } else if (!stop && !isRotating && follow && t && FramingPlane()) {
        // Turns towards the point between car and plane at the final ramp's tight rate, so that the
        // plane is in the picture from the ramp on.
        const Vec3 dir = PlaneShotAim(*t) - me.position();
        if (glm::dot(dir, dir) >= 1e-12f) {
            float k =
                math::Clamp01(engine::Time::DeltaTime() * std::max(lerpRotationMultiplier, kFinaleLerp));
            me.SetRotation(math::Slerp(me.rotation(), math::LookRotation(dir, math::kUp), k));
        }
    }
}

void CameraFollow::OnAfterFrame() {
    if (RidingWithPlane())
        RideWithPlane(engine::Time::DeltaTime());
}

void CameraFollow::RideWithPlane(float dt) {
    Transform& car = *target.get();
    Transform& me = *transform();
    if (!riding_) {
        riding_ = true;
        rideOffset_ = me.position() - car.position();
        rideTime_ = 0;
    }
    rideTime_ += dt;
    // Eased in and out, from the pick-up's place to the side of the plane, where its fuselage does not
    // hide the car hanging below it.
    const float u = planeRideTime > 0 ? math::Clamp01(rideTime_ / planeRideTime) : 1.0f;
    const float eased = 0.5f - 0.5f * math::Cos(u * engine::kPi);
    const Vec3& h = planeShotHeading_;
    const Vec3 right{h.z, 0, -h.x};
    const Vec3 ride = right * planeRideOffset.x + math::kUp * planeRideOffset.y + h * planeRideOffset.z;
    me.SetPosition(car.position() + rideOffset_ + (ride - rideOffset_) * eased);
    const Vec3 dir = PlaneShotAim(car) - me.position();
    if (glm::dot(dir, dir) >= 1e-12f) {
        float k = math::Clamp01(dt * std::max(lerpRotationMultiplier, kFinaleLerp));
        me.SetRotation(math::Slerp(me.rotation(), math::LookRotation(dir, math::kUp), k));
    }
}

void CameraFollow::OrbitLook(float dt) {
    Transform& me = *transform();
    if (orbitLookPending_ && dt > 0) {
        Vec3 dir = orbitLookPoint_ - me.position();
        if (glm::dot(dir, dir) >= 1e-12f) {
            float k = std::min(1.0f, dt / kOrbitLookTime);
            float eased = 1.0f - (1.0f - k) * (1.0f - k);
            me.SetRotation(math::Slerp(me.rotation(), math::LookRotation(dir, math::kUp), eased));
        }
    }
    Transform* t = target.get();
    orbitLookPending_ = t != nullptr;
    if (t)
        orbitLookPoint_ = t->position();
}

}  // namespace VehicleBehaviour::Utils
