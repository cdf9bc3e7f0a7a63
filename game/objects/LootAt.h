// A billboard: turns every frame to face the main camera (taken before its first frame).
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class LootAt : public engine::Behaviour {
    BRIM_TYPE(LootAt)
  public:
    engine::Ref<engine::Transform> playerTransform;

    void OnStart() override;
    void OnFrame() override;
    static void Describe(engine::Fields&) {}
};
