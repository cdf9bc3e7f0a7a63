// Turns a wheel's visible model with its wheel collider (spin and steer), at most 30 times per
// second of real time; optionally keeps the model from showing the steer angle.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/physics/Physics.h"

namespace VehicleBehaviour {

class Suspension : public engine::Behaviour {
    BRIM_TYPE(Suspension)
  public:
    bool cancelSteerAngle = false;
    engine::Ref<engine::GameObject> wheelModel;

    void OnStart() override;
    void OnPhysicsStep() override;

    static void Describe(engine::Fields& f);

  private:
    engine::Ref<engine::WheelCollider> wheelCollider_;
    float lastUpdate = 0;  // real time of the last model update
};

}  // namespace VehicleBehaviour
