// A cube half: once the player car touches it, it moves to layer 22, which no longer meets the car.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Environment {

class CubeSlice : public engine::Behaviour {
    BRIM_TYPE(CubeSlice)
  public:
    static constexpr int PassedLayer = 22;

    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields&) {}
};

}  // namespace Wrenfold::Brimstack::Environment
