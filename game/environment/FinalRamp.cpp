#include "game/environment/FinalRamp.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/camera/CameraFollow.h"
#include "game/core/IAIController.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/objects/RampTexture.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>
#include <cmath>

namespace Wrenfold::Brimstack::Environment {

using engine::Vec3;
using Manager::CarLayers;
using Manager::LevelManager;
namespace tween = engine::tween;

namespace {
// The plane finale's timing: the plane flies to its spot, the car follows the waypoints into it, and
// the level counts as landed this long (real time) after the plane took the car.
constexpr float kPlaneArrival = 5.5f;
constexpr float kCarPath = 6.0f;
constexpr float kOnScorePadDelay = 3.0f;
// Metres per second above the speed that just tops the final ramp, for an AI race car coasting over it.
constexpr float kRampClearance = 4.0f;
// The final-ramp brake: the speed along the ramp it brakes down to, and the share of the speed above
// that taken away each second.
constexpr float kBrakeFloor = 8.0f;
constexpr float kBrakeRate = 0.2f;

PlayerController* Player() {
    LevelManager* lm = LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}
}  // namespace

void FinalRamp::Describe(engine::Fields& f) {
    f.Field("rampMesh", &FinalRamp::rampMesh)
        .Field("planePrefab", &FinalRamp::planePrefab)
        .Field("seaRampTexture", &FinalRamp::seaRampTexture)
        .Field("desertRampTexture", &FinalRamp::desertRampTexture)
        .Field("forestRampTexture", &FinalRamp::forestRampTexture);
}

// ---------------------------------------------------------------- before the first frame

void FinalRamp::OnStart() {
    LevelManager* lm = LevelManager::Instance();
    if (!lm)
        return;
    if (PlayerController* car = lm->PlayerController())
        playerRigidbody = car->CarBody();
    // The car may be initialised after this OnStart, so its body is taken again on each report; a
    // null car clears it.
    lm->OnPlayerInitialized.Subscribe(
        *this, [this](PlayerController* car) { playerRigidbody = car ? car->CarBody() : nullptr; });
    desertLevel = lm->LevelData().policeLevel;
    ChangeRampTexture();
    if (desertLevel)
        CreatePlane();
}

void FinalRamp::ChangeRampTexture() {
    Objects::ShowLevelRampTexture(rampMesh.get(), seaRampTexture.get(), forestRampTexture.get(),
                                  desertRampTexture.get());
}

void FinalRamp::CreatePlane() {
    engine::GameObject* prefab = planePrefab.get();
    if (!prefab) {
        engine::Log::Error("The final ramp of a police level has no plane");
        return;
    }
    engine::GameObject* made = engine::Instantiate(*prefab, transform()->parent());
    plane = made;
    pathPositions.clear();
    // The waypoints hang under the plane and would move along with it, so their world positions
    // are copied now, while it stands where it was created.
    if (engine::Transform* waypoints = made->transform().Find("Plane Waypoints")) {
        for (engine::Transform* w : waypoints->children())
            pathPositions.push_back(w->position());
    }
    if (pathPositions.size() < 2 || made->transform().childCount() == 0)
        engine::Log::Error("The plane needs a body and at least two \"Plane Waypoints\"");
    made->SetActive(false);
}

// ---------------------------------------------------------------- entering the ramp

void FinalRamp::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = *other.gameObject();
    if (CarLayers::IsPlayerCar(o)) {
        StopBoostParticles();
        StopGasParticles();
        PlayerController* car = Player();
        car->checkForGround = true;
        LevelManager::Instance()->LevelComplete();
        // Without a usable plane the police level ends the ordinary way instead of never.
        bool planeFinale = desertLevel && plane && pathPositions.size() >= 2;
        if (planeFinale) {
            plane->SetActive(true);
            MovePlane(pathPositions[1], kPlaneArrival, false);
            MoveToPlane();
            if (auto* camera = VehicleBehaviour::CameraFollow::Instance())
                camera->FramePlaneApproach(plane->transform());
        } else {
            CalculateDirection();
            reducingVel = true;
            if (auto* camera = VehicleBehaviour::CameraFollow::Instance())
                camera->ChangeCameraLerp();
        }
    }
    if (CarLayers::IsAIRaceCar(o))
        DisableAI(o);
}

void FinalRamp::StopBoostParticles() {
    PlayerController* car = Player();
    if (VehicleBehaviour::WheelVehicle* vehicle = car ? car->WheelVehicle() : nullptr)
        vehicle->StopBoostParticles();
}

void FinalRamp::StopGasParticles() {
    PlayerController* car = Player();
    VehicleBehaviour::WheelVehicle* vehicle = car ? car->WheelVehicle() : nullptr;
    if (!vehicle)
        return;
    for (const auto& p : vehicle->gasParticles) {
        if (p)
            p->Stop();
    }
}

void FinalRamp::DisableAI(engine::GameObject& aiCar) {
    auto* ai = aiCar.GetComponentInParent<IAIController>();
    if (!ai)
        return;
    ai->DisableTrails();
    ai->DisableDriver();
    // Without its driver a race car's drag would stall it half-way up and block the ramp for every car
    // behind it: it coasts on over the lip instead, without drag and at least as fast as the climb needs,
    // and rolls out on the landing area.
    engine::Rigidbody* body = aiCar.GetComponentInParent<engine::Rigidbody>();
    if (!body || body->isKinematic())
        return;
    body->SetDrag(0);
    engine::Transform& ramp = *transform();
    Vec3 along = ramp.forward();
    // Height gained over the ramp: the upward part of its forward axis times its z scale, for
    // example 0.5 * 10 = 5. It must be read before along.y is cleared; a ramp pointing down counts
    // as 0.
    float rise = std::max(along.y, 0.0f) * ramp.lossyScale().z;
    along.y = 0;
    if (engine::math::Magnitude(along) < 1e-3f)
        return;
    along = engine::math::Normalized(along);
    // The speed that just turns into that height, sqrt(2 * g * rise), plus the margin: with
    // gravity 9.81 and rise 5 it is 9.9 + 4 = 13.9.
    float needed = std::sqrt(2.0f * std::abs(engine::Physics::gravity().y) * rise) + kRampClearance;
    float speed = glm::dot(body->velocity(), along);
    // Just the missing part along the ramp is added, so at 8 the car gains 5.9; sideways and
    // vertical speed stay, and a faster car is not slowed.
    if (speed < needed)
        body->SetVelocity(body->velocity() + along * (needed - speed));
}

// ---------------------------------------------------------------- the ordinary finale's brake
//
// The brake acts along the ramp's own heading on the ground plane, whichever way the ramp faces: it
// takes away a share of the speed above kBrakeFloor each second, never more than that excess, and never
// touches the sideways or vertical speed. Every car is braked by the same rule of its speed, so a car
// that reaches the ramp faster is always further along (and lands on a higher pad) than a slower one;
// the brake only keeps the fastest cars inside the pad row.

void FinalRamp::CalculateDirection() {
    Vec3 along = transform()->forward();
    along.y = 0;
    direction = engine::math::Magnitude(along) > 1e-3f ? engine::math::Normalized(along) : Vec3(0, 0, 1);
    CalculateRatio();
}

void FinalRamp::CalculateRatio() {
    engine::Rigidbody* body = playerRigidbody.get();
    float speed = body ? glm::dot(body->velocity(), direction) : 0.0f;
    // One rate for every car: a rule of the speed alone keeps the cars in the order they came in.
    ratio = speed > kBrakeFloor ? kBrakeRate : 0.0f;
}

float FinalRamp::BrakeStep(float speed, float rate, float dt) {
    if (speed <= kBrakeFloor || rate <= 0 || dt <= 0)
        return 0;
    return std::min((speed - kBrakeFloor) * rate * dt, speed - kBrakeFloor);
}

void FinalRamp::OnPhysicsStep() {
    engine::Rigidbody* body = playerRigidbody.get();
    LevelManager* lm = LevelManager::Instance();
    if (!reducingVel || !body || body->isKinematic() || !lm || lm->currentState != LevelManager::State::Over)
        return;
    float speed = glm::dot(body->velocity(), direction);
    float cut = BrakeStep(speed, ratio, engine::Time::DeltaTime());
    if (cut > 0)
        body->AddForce(direction * -cut, engine::ForceMode::VelocityChange);
}

// ---------------------------------------------------------------- the plane finale

void FinalRamp::MovePlane(const Vec3& position, float time, bool isLast) {
    engine::GameObject* p = plane.get();
    if (!p)
        return;
    engine::Transform& t = p->transform();
    // The target is captured by copy because the argument can be a temporary, as in ChangeParent,
    // that is gone when the move ends. With isLast the plane then flies on 200 units in 5 seconds.
    tween::Move(t, position, time).SetEase(tween::Ease::OutQuad).OnComplete([&t, position, isLast] {
        if (isLast)
            tween::Move(t, position + t.forward() * 200.0f, 5.0f);
    });
}

void FinalRamp::MoveToPlane() {
    PlayerController* car = Player();
    engine::Rigidbody* body = playerRigidbody.get();
    if (!car || !body)
        return;
    body->SetVelocity(Vec3(0.0f));
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    car->gameObject()->ForEachComponentInChildren<engine::Collider>(
        true, [](engine::Collider& c) { c.SetEnabled(false); });
    if (auto* sounds = engine::FindObjectOfType<VehicleBehaviour::CarSoundManager>())
        sounds->StopSource();
    tween::PathOptions path;
    path.shape = tween::PathShape::CatmullRom;
    path.resolution = 10;
    path.orient = tween::PathOrient::AlongPath;
    path.lookAhead = 0.5f;
    tween::FollowPath(*body->transform(), pathPositions, kCarPath, path)
        .SetEase(tween::Ease::Linear)
        .OnComplete([this] {
            if (isPathCompleted)
                return;
            isPathCompleted = true;
            if (auto* camera = VehicleBehaviour::CameraFollow::Instance()) {
                camera->stop = true;
                camera->lookAt = true;
            }
            ChangeParent();
        });
    car->DisableDriftAnimation(1024);
}

void FinalRamp::ChangeParent() {
    PlayerController* car = Player();
    engine::GameObject* p = plane.get();
    if (!car || !p || p->transform().childCount() == 0)
        return;
    car->DeactivateBoost();
    car->SetEnabled(false);
    engine::Transform* b = p->transform().GetChild(0);
    engine::Transform* h = b->Find("Darb");
    if (!h)
        h = b;
    engine::Transform* carRoot = car->transform();
    carRoot->SetPosition(pathPositions[1]);
    carRoot->SetParent(h, true);
    engine::Transform& t = p->transform();
    MovePlane(t.position() + t.forward() * 210.0f + t.up() * 30.0f, 6.0f, true);
    tween::RotateLocal(*b, Vec3(0, 90, -16), 10.0f).SetEase(tween::Ease::OutCubic);
    tween::RotateLocal(*h, Vec3(0, 0, 20), 0.75f).SetEase(tween::Ease::Linear);
    tween::DelayedCall(kOnScorePadDelay, [] {
        if (auto* lm = LevelManager::Instance())
            lm->SetCurrentState(LevelManager::State::OnScorePad);
    }).BindTo(this);
}

}  // namespace Wrenfold::Brimstack::Environment
