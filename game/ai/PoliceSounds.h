// A sound by the road that plays each time the player passes through its trigger volume.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class PoliceSounds : public engine::Behaviour {
    BRIM_TYPE(PoliceSounds)
  public:
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields&) {}
};
