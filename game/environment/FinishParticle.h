// A small trigger volume of the finale area: the player car passing it stops its exhaust confetti and
// its boost.
#pragma once

#include "engine/core/Engine.h"

namespace Wrenfold::Brimstack::Environment {

class FinishParticle : public engine::Behaviour {
    BRIM_TYPE(FinishParticle)
  public:
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Wrenfold::Brimstack::Environment
