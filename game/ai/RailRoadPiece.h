// A loose plank or piece of a crossing, knocked away along the car's heading the first time the player
// car or an AI race car hits it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {
class Rigidbody;
}

class RailRoadPiece : public engine::Behaviour {
    BRIM_TYPE(RailRoadPiece)
  public:
    static constexpr float Push = 10;

    engine::Ref<engine::Rigidbody> rigidbody;
    bool collided = false;

    void OnStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields&) {}
};
