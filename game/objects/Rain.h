// A rain volume that follows the player car across the ground at the offset it started with, keeping
// its own height.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack {
class PlayerController;
}

class Rain : public engine::Behaviour {
    BRIM_TYPE(Rain)
  public:
    engine::Ref<Wrenfold::Brimstack::PlayerController> player;
    engine::Vec3 playerPosition{0.0f};
    engine::Ref<engine::Transform> rainTransform;
    engine::Vec3 offset{0.0f};

    void OnStart() override;
    void OnFrame() override;
    static void Describe(engine::Fields&) {}
};
