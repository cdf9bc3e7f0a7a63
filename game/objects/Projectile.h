// Put on flying objects (bullets): whenever one of its trigger volumes is touched it leaves an explosion
// effect behind, for 3 s. The object itself flies on.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class Projectile : public engine::Behaviour {
    BRIM_TYPE(Projectile)
  public:
    engine::Ref<engine::GameObject> explosionVFX;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};
