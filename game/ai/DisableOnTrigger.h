// A trigger volume that switches one AI car off for good when anything enters it: its route follower,
// its driver and its controller, in that order. The car then coasts under physics alone.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack {
class AIController;
}
class CarDriver;
class CarDriverAI;

class DisableOnTrigger : public engine::Behaviour {
    BRIM_TYPE(DisableOnTrigger)
  public:
    engine::Ref<Wrenfold::Brimstack::AIController> AIController;
    engine::Ref<::CarDriver> CarDriver;
    engine::Ref<::CarDriverAI> CarDriverAI;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

    // Something entered and the car was switched off (read by the run summary).
    bool Triggered() const { return triggered_; }

  private:
    bool triggered_ = false;
};
