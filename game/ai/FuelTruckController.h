// A tanker truck that overtakes the player on the side of the road away from the player's car, loses
// control once it is ahead, swerves, rolls over and explodes, leaving a fire burning. It sits beside the
// truck's driver and route follower and feeds the follower one of two parallel lane routes.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

#include <vector>

namespace engine {
class AudioSource;
}
class CarDriver;
class CarDriverAI;

class FuelTruckController : public engine::Behaviour, public Wrenfold::Brimstack::Core::IActivatable {
    BRIM_TYPE(FuelTruckController)
  public:
    std::vector<engine::Ref<engine::Transform>> wayPointsLeft;
    std::vector<engine::Ref<engine::Transform>> wayPointsRight;
    engine::Ref<engine::Transform> center;
    float speed = 20;
    engine::Ref<engine::GameObject> bodyTransform;
    engine::Ref<engine::GameObject> explosionFX;
    engine::Ref<engine::GameObject> fireVFX;
    engine::Ref<engine::Transform> firePoint;
    engine::Ref<engine::Transform> explosionPoint;
    engine::Ref<engine::AudioSource> driftSFX;
    engine::Ref<engine::GameObject> player;
    engine::Ref<CarDriver> carDriver;
    engine::Ref<CarDriverAI> carDriverAI;
    bool passedCar = false;
    bool lostControl = false;
    bool crashed = false;
    bool currentSide = false;

    void Activate(bool active) override;
    void OnPrepare() override;
    void SetSpeed(float value);
    void OnFrame() override;
    static void Describe(engine::Fields& f);

    // The truck has blown up (read by tests and the run summary).
    bool Exploded() const { return exploded_; }

  private:
    void Initialize();
    void SwitchWays();
    void LoseControl();
    void RollOverEnd();

    bool exploded_ = false;
};
