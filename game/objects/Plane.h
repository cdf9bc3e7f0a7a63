// A ground plane that sends the player car back to its last checkpoint at once when something on
// layer 12 (the car's bottom probe) touches it, and logs what touched it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class Plane : public engine::Behaviour {
    BRIM_TYPE(Plane)
  public:
    static constexpr int RespawnLayer = 12;

    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields&) {}
};
