// The player's car: turns the one-finger steering into driving on top of the car's WheelVehicle,
// runs the start ramp and the cruise throttle, burns fuel, respawns a stuck car, handles ramp flights
// and landings, the drift yaw of the body with its combo and score, and the boosts.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/ObjectPool.h"
#include "engine/tween/Tween.h"
#include "game/core/GameModule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Rigidbody;
class ParticleSystem;
struct Collision;
}  // namespace engine
namespace VehicleBehaviour {
class WheelVehicle;
class CarSoundManager;
}  // namespace VehicleBehaviour
namespace VehicleBehaviour::Trails {
class TrailEmitter;
}

namespace Wrenfold::Brimstack {

struct PlayerControllerProbe;  // test access to the private state

class PlayerController : public engine::Behaviour {
    BRIM_TYPE(PlayerController)
  public:
    static constexpr float RespawnTime = 3;
    static constexpr float MaxThrottle = 0.25f;
    static constexpr float BoostTime = 2;
    static constexpr float BoostMaxSpeed = 200;
    static constexpr float BoostMaxVelocity = 61;

    static void Describe(engine::Fields& f);

    // Properties.
    VehicleBehaviour::WheelVehicle* WheelVehicle() const { return wheelVehicle.get(); }
    float FuelCapacity() const { return fuelCapacity; }
    float StartFuel() const { return startFuel; }
    // Fuel burnt per second at the speed limit, as a share of the tank.
    float FuelConsumption() const { return fuelConsumption; }
    float Fuel() const { return fuel; }
    engine::Rigidbody* CarBody() const { return carBody_.get(); }
    float DefaultMaxSpeed() const { return defaultMaxSpeed_; }
    void SetDefaultMaxSpeed(float value) { defaultMaxSpeed_ = value; }
    float MaxSpeed() const { return maxSpeed; }
    void SetMaxSpeed(float value) { maxSpeed = value; }
    int Score() const { return score; }
    void SetScore(int value);
    float ComboPercent() const { return comboPercent; }
    void SetComboPercent(float value);
    int Combo() const { return combo; }
    void SetCombo(int value);

    // Events, raised in the order of subscription.
    engine::Event<float> OnFuelChanged;
    // Raised in every car's Initialize(), per runtime: the UI applies the stored drift values there.
    static engine::Event<PlayerController&>& OnCarInitialized() {
        return Core::GameState<PerRuntime>().onCarInitialized;
    }
    static engine::Event<PlayerController&>& OnCarInitialized(Core::GameModule& game) {
        return game.State<PerRuntime>().onCarInitialized;
    }
    engine::Event<float> OnComboPercentChanged;
    engine::Event<int> OnScoreChanged;
    engine::Event<int> OnComboChanged;
    engine::Event<float> OnSpeedChanged;
    engine::Event<int> OnRankChanged;

    // Set-up and the level manager's calls.
    void Initialize();
    void StartMoving();
    void InvokeStartSpeed();
    void ResetVariables();
    // Pickups and hazards.
    void CollectedFuel(float increaseFactor);
    void Explode();
    void InvokeRankCheck(int rank);
    // Drift.
    void DisableDriftAnimation(float time);
    // Boost and exhaust effects.
    void Boost(float value, bool isBoostPad);
    void JerryCanBoost(float boost);
    void DeactivateBoost();
    void ActivateConfetti();
    void DeactivateConfetti();
    void ChangeExhaustConfettiColor();
    // Mud: a patch scales the speed limit by speedShare and the fuel burn by burnFactor while the car
    // is inside, on top of a boost; leaving takes the same factors off again. The boost's end and a
    // respawn restore the car's own limit times the share of the mud it is still in.
    void EnterMud(float speedShare, float burnFactor);
    void LeaveMud(float speedShare, float burnFactor);

    // Set by ramps and the final ramp when the car is launched.
    bool checkForGround = false;
    // Fuel burn multiplier: 0 in bonus levels, raised by mud.
    float burnRate = 1;
    // Drift tuning (the tuning menu edits these; Initialize reloads them from the settings store).
    float startDriftSpeed = 10;
    float maxDriftSpeed = 120;
    float increaseDriftSpeed = 20;
    float maxDriftRotate = 65;
    // True until the first throttle ramp begins; no fuel burns meanwhile.
    bool isStarting = true;
    // Set by the level manager when the launched car drops into the sea.
    bool fallToSea = false;
    // The current speed limit (mud lowers it, boosts raise it).
    float maxSpeed = 62;

    void OnCreate() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;

  private:
    struct PerRuntime {
        engine::Event<PlayerController&> onCarInitialized;
    };
    friend struct PlayerControllerProbe;

    void SetFuel(float value);
    void SetCarBody(engine::Rigidbody* body);

    // Driving.
    void CheckRespawnTime();
    void BurnFuel();
    void MoveCar();
    void CheckOnRoad();
    bool IsOverPlane() const;
    void respawnLevel();
    void PushRaceCar(const engine::Collision& collision);
    bool IsRaceCar(const engine::Collision& collision) const;
    // Ramp flight and landing.
    void CheckStatus();
    void LookForGround();
    void IncreaseWheelSensitivity();
    engine::Routine RestoreWheelSensitivity(float delay);
    engine::Routine RespawnIfStillOverPlane();
    // The over-water checks waiting, by the real time each falls due: one per physics step spent over
    // the water, each 2 s after it, in fixed room (more than a time scale of 1 gives in 2 s), all
    // served by one routine.
    static constexpr std::size_t kOverPlaneChecks = 256;
    std::array<double, kOverPlaneChecks> overPlaneDue_{};
    std::size_t overPlaneFirst_ = 0, overPlaneCount_ = 0;
    bool overPlaneWaiting_ = false;
    std::uint64_t overPlaneRoutine_ = 0;
    // Copies of the landing dust, made when the car is (a landing's dust lives 1.3 s).
    std::unique_ptr<engine::ObjectPool>
        landingPool_;  // which routine serves them (a stopped one leaves them alone)
    // Drift, combo and score.
    void DriftCar();
    void SetEmitters(bool drifting);
    void ApplyDriftAnimation(float h, const engine::Vec3& e);
    void DriftingScore(bool drifting);
    void CheckComboChange();
    engine::Routine DriftEnableTimer(float time);
    // Boost.
    engine::Routine BoostSeq();
    void StartBoostEffect(float time, bool isBoostPad);
    engine::Routine WaitUntilLand(bool isBoostPad);
    void SetDriveWheelsSideSlip(float extremumSlip);
    void SwitchBoostEffect(bool isBoostPad, bool active);

    // Fields in declaration order.
    bool isOnGround = false;
    engine::LayerMask whatIsGround;
    float respawnTimeCounter = 0;
    float wheelSensitivityReduction = 0.5f;
    float wheelSensitivityReductionTime = 1.5f;
    float currentWheelSensitivity = 1;
    engine::Ref<VehicleBehaviour::WheelVehicle> wheelVehicle;
    engine::Ref<VehicleBehaviour::CarSoundManager> carSoundManager;
    std::vector<engine::Ref<engine::ParticleSystem>> exhaustConfetti;
    float fuelConsumption = 0.1f;
    float fuelCapacity = 100;
    float delayTimeAfterStart = 1.5f;
    float startFuel = 60;
    engine::Ref<engine::Transform> bodyTransform;
    std::vector<engine::Ref<engine::ParticleSystem>> exhaustParticles;
    std::vector<engine::Ref<VehicleBehaviour::Trails::TrailEmitter>> trailEmitters;
    bool isHoldRight = false;
    bool isHoldLeft = false;
    float driftSpeed = 0;
    engine::Ref<engine::ParticleSystem> fire;
    bool isDrifting = false;
    bool driftEnable = true;
    float fuel = 0;
    engine::Ref<engine::Rigidbody> carBody_;
    float defaultMaxSpeed_ = 65;
    engine::Ref<engine::Transform> bottom;
    bool changeEmitters = true;
    engine::tween::Tween boostSequence;
    float boostTimer = 0;
    bool isBoostIEnumeratorEnabled = false;
    float startThrottle = 0;
    bool isFirstTime = true;
    float durationStartSpeed = 5;
    int score = 0;
    float driftTimer = 0;
    float increaseComboFactor = 20;
    float comboPercent = 0;
    int combo = 1;
    engine::Ref<engine::GameObject> landParticleEffect;
    float driftEnableTimer = 0;
    bool isBoosting = false;
    // Product of the speed shares and burn factors of the mud the car is in (1 outside mud).
    float mudSpeedShare_ = 1;
    float mudBurnFactor_ = 1;
};

}  // namespace Wrenfold::Brimstack
