// A police officer by the road whose animation starts the first time the player comes near.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class PoliceActivator : public engine::Behaviour {
    BRIM_TYPE(PoliceActivator)
  public:
    engine::Ref<engine::GameObject> policeMan;
    bool triggered = false;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f) { f.Field("policeMan", &PoliceActivator::policeMan); }
};
