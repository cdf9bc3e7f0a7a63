// The level's chase camera: holds its start pose until play starts, eases into its driving position
// behind and above the car, follows it at the physics rate, faces the car in the plane finale, orbits
// it after a win, and switches the full-screen boost effects.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/PostProcessVolume.h"
#include "engine/tween/Tween.h"
#include "game/core/GameModule.h"

namespace VehicleBehaviour::Utils {

struct CameraFollowProbe;

class CameraFollow : public engine::Behaviour {
    BRIM_TYPE(CameraFollow)
  public:
    // The level's camera, or null.
    static CameraFollow* Instance() { return perRuntime().instance.get(); }

    bool Follow() const { return follow; }
    void SetFollow(bool value) { follow = value; }

    // Lets the start routine ease the camera in (once; later calls change nothing).
    void StartCamera();
    // Ends the start move's ease at once (before a preset is written), so the preset is followed from
    // now on; the rotation ramp goes on.
    void KillOffsetTweener();
    // Puts the camera at once at its place behind the car, facing where it aims (after a respawn).
    void SnapBehindTarget();
    // The offset the follow step uses now: the start offset while the camera waits for play, on its way
    // to `offset` during the start move, `offset` itself after it.
    engine::Vec3 CurrentOffset() const;
    // Orbit mode: circles the car about the world vertical at rotationSpeed degrees per second.
    void RotateAroundTarget(float rotationSpeed);
    // Both smoothing rates rise to 10 over 1 s (the final ramp's tight grip).
    void ChangeCameraLerp();
    // The plane finale: from now until the pick-up the camera drops back to planeShotOffset behind
    // the car (along its heading now, so the car nosing up its path does not tip the camera) and aims
    // between the car and the plane, so both stay in the middle of the picture.
    void FramePlaneApproach(engine::Transform& plane);
    bool FramingPlane() const { return framedPlane_.get() != nullptr; }
    // After the pick-up (stop and lookAt set, later the orbit with lookAt) the camera flies along with
    // the plane instead of standing still: over planeRideTime it moves from where it was to
    // planeRideOffset from the car (in the car's heading at the ramp, as planeShotOffset), beside and
    // behind the plane, and faces the car, so car and plane stay in the picture until the result menu
    // covers it.
    bool RidingWithPlane() const;
    // Boost-pad effect and motion blur on or off; the jerry-can effect is hidden either way.
    void SetBoostEffect(bool active);
    // Jerry-can effect and motion blur on or off; the boost-pad effect is hidden either way.
    void SetJerryCanBoostEffect(bool active);

    // When set the camera neither follows nor orbits (written by the finale).
    bool stop = false;
    // With stop: face the car every frame. Also suppresses the orbit step.
    bool lookAt = false;
    // The followed object: the player's car (set by the level manager).
    engine::Ref<engine::Transform> target;
    // Follow offset in the target's orientation, the driving position; the settings panel and tuning
    // menu write y and z, at any time (also while the camera still waits at its start offset).
    engine::Vec3 offset{0, 7.6f, -8.084f};

    // Scene values.
    engine::Vec3 startOffset{0, 3, 8};
    float lerpPositionMultiplier = 1;
    float lerpRotationMultiplier = 1;
    // The start move's timing: it waits startDelay seconds after play starts, eases from the start
    // offset to the driving offset over startEaseTime and ramps the rotation rate up over
    // rotationRampTime.
    float startDelay = 1.5f;
    float startEaseTime = 5.1f;
    float rotationRampTime = 6.0f;
    // How far ahead of the car the camera aims while following, as a share of its distance behind the
    // car (0: at the car). Aiming ahead puts the car low in the picture and the road ahead above it. The
    // start move eases the aim from the car to this point along with the offset.
    float aimAhead = 0;
    // The plane finale's framing: the camera's place from the car, in the car's heading at the ramp
    // (x right, y up, z forward), and the share of the way from the car to the plane it aims at.
    engine::Vec3 planeShotOffset{0, 5, -22};
    float planeShotAim = 0.5f;
    engine::Vec3 planeRideOffset{-12, 0, -26};
    float planeRideTime = 3.0f;
    engine::Ref<engine::GameObject> boostPadEffect;
    engine::Ref<engine::GameObject> jerryCanEffect;

    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnDestroy() override;

    static void Describe(engine::Fields& f);

  private:
    friend struct CameraFollowProbe;  // test access to the private state

    engine::Routine CameraStartRoutine();
    engine::MotionBlur* Blur() const { return _volume ? _blur : nullptr; }
    // The start routine's first step: remember the rotation rate, then hold the camera at startOffset
    // with its rotation frozen.
    void BeginStart();
    void FollowStep(float dt);
    // Where the follow step wants the camera and the point it turns to face.
    engine::Vec3 DesiredPosition(const engine::Transform& t) const;
    engine::Vec3 AimPoint(const engine::Transform& t) const;
    void OrbitStep(float dt);
    // The plane finale's place and aim point (see FramePlaneApproach).
    engine::Vec3 PlaneShotPosition(const engine::Transform& car) const;
    engine::Vec3 PlaneShotAim(const engine::Transform& car) const;

    // Fields in declaration order.
    float rotationSpeed = 0;
    bool gameStarted = false;
    bool isRotating = false;
    float timer = 2.5f;
    bool follow = true;
    engine::Ref<engine::PostProcessVolume> _volume;
    engine::MotionBlur* _blur = nullptr;  // lives in _volume; read only while _volume does
    engine::tween::Tween offsetTweener;

    // What the start routine remembered and whether it has taken it yet; how far the start move's
    // ease has come (0: at the start offset, 1: at the driving offset).
    bool startBegun_ = false;
    float drivingRotationMultiplier_ = 1;
    float startBlend_ = 1;

    // The plane being framed (null outside the plane finale) and the car's ground heading when the
    // framing began (unit length).
    engine::Ref<engine::Transform> framedPlane_;
    engine::Vec3 planeShotHeading_{0, 0, 1};
    // The ride after the pick-up: whether it began, the camera's place from the car then, and how long
    // it has lasted.
    bool riding_ = false;
    engine::Vec3 rideOffset_{0.0f};
    float rideTime_ = 0;
    void RideWithPlane(float dt);

    // Orbit mode's turn towards the car: each frame the camera turns to face where the car was the
    // frame before (over kOrbitLookTime, with the tweens' OutQuad ease), without a tween a frame.
    void OrbitLook(float dt);
    bool orbitLookPending_ = false;
    engine::Vec3 orbitLookPoint_{0.0f};

    // The level's camera, per runtime (see game/core/GameModule.h).
    struct PerRuntime {
        engine::Ref<CameraFollow> instance;
    };
    static PerRuntime& perRuntime() { return Wrenfold::Brimstack::Core::GameState<PerRuntime>(); }
};

}  // namespace VehicleBehaviour::Utils

namespace VehicleBehaviour {
// The camera is also reachable from the vehicle namespace, where the rest of the car code lives.
using Utils::CameraFollow;
}  // namespace VehicleBehaviour
