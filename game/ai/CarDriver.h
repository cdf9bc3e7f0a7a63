// The low-level driver of an AI car: each physics step it turns a forward amount and a turn amount
// into the car body's velocity along its forward direction and a yaw rate, with acceleration, idle
// slowdown, turn acceleration, a start burst, catch-up bursts towards the player and one-off boosts.
// It pushes the rigid body directly; no wheel is steered.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/ICarDriver.h"

namespace engine {
class Rigidbody;
}
namespace Wrenfold::Brimstack {
class AIController;
}

class CarDriver : public engine::Behaviour, public ICarDriver {
    BRIM_TYPE(CarDriver)
  public:
    // Current forward speed (m/s) and yaw rate (degrees per second).
    float speed = 0;
    float turnSpeed = 0;
    // Turn input: 1 right, -1 left, 0 straight.
    float turnAmount = 0;
    // Forward input: 1 accelerate, 0 coast, -1 hold speed.
    float forwardAmount = 0;

    void OnCreate() override;
    void OnPhysicsStep() override;
    static void Describe(engine::Fields&) {}

    void Boost(float amount) override;
    void StopCompletely(float duration);
    void SetInputs(float forward, float turn) {
        forwardAmount = forward;
        turnAmount = turn;
    }
    float GetSpeed() const { return speed; }
    float GetMaxSpeed() const { return speedMax; }
    void SetSpeedMax(float value) { speedMax = value; }
    void SetTurnSpeedMax(float value) { turnSpeedMax = value; }
    void SetTurnSpeedAcceleration(float value) { turnSpeedAcceleration = value; }
    void ClearTurnSpeed() { turnSpeed = 0; }

    // Read by tests and the AI controller.
    float TurnSpeedMax() const { return turnSpeedMax; }
    float StartSpeedUpTime() const { return startSpeedUpTime; }
    float BoostValue() const { return boostValue; }
    bool Stopped() const { return stopped; }
    bool RecentlyBoosted() const { return recentlyBoosted; }

  private:
    void CatchUpCheck();
    void Accelerate(float dt);
    void Turn(float dt);

    float speedMax = 15;
    float speedMin = -50;
    float acceleration = 10;
    float idleSlowdown = 10;
    engine::Ref<Wrenfold::Brimstack::AIController> aiController;
    float turnSpeedMax = 150;
    float turnSpeedAcceleration = 150;
    float turnIdleSlowdown = 500;
    float startSpeedUpTime = 3;
    float boostValue = 1.5f;
    engine::Ref<engine::Rigidbody> carRigidbody;
    bool stopped = false;
    bool recentlyBoosted = false;
};
