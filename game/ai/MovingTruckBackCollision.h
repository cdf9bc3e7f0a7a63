// The rear of a backing truck: every time the player car hits it, the crash sound, a long vibration
// and contact sparks.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class MovingTruckBackCollision : public engine::Behaviour {
    BRIM_TYPE(MovingTruckBackCollision)
  public:
    engine::Ref<engine::GameObject> Particle;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnPrepare() override;
    static void Describe(engine::Fields& f);
};
