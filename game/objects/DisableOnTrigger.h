// A trigger volume that switches one AI car off for good when anything enters it: its route follower,
// its driver and its controller, in that order. The car then coasts under physics alone.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/ai/IAIController.h"
#include "game/ai/ICarDriver.h"
#include "game/ai/ICarDriverAI.h"

class DisableOnTrigger : public engine::Behaviour {
    BRIM_TYPE(DisableOnTrigger)
  public:
    engine::Ref<Wrenfold::Brimstack::IAIController> AIController;
    engine::Ref<ICarDriver> CarDriver;
    engine::Ref<ICarDriverAI> CarDriverAI;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};
