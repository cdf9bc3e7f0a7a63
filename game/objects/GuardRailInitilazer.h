// At level start, gives every guard-rail collider of the scene (objects on the guard-rail layer) the
// same physics material, so cars slide along the rails alike.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {
class PhysicsMaterial;
}

class GuardRailInitilazer : public engine::Behaviour {
    BRIM_TYPE(GuardRailInitilazer)
  public:
    engine::Ref<engine::PhysicsMaterial> guardRailMaterial;
    int guardRailLayer = 8;

    void OnCreate() override;
    static void Describe(engine::Fields& f);
};
