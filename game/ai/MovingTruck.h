// A truck that backs out into the road: once activated it moves its parent (the truck) towards a point
// at 5 m/s for a set time, its engine sound running, then stands.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

namespace engine {
class AudioSource;
}

namespace Wrenfold::Brimstack::Objects {

class MovingTruck : public engine::Behaviour, public Core::IActivatable {
    BRIM_TYPE(MovingTruck)
  public:
    static constexpr float Speed = 5;

    bool activated = true;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::Transform> back;
    float time = 3;

    void Activate(bool active) override;
    void PlaySound();
    void OnStart() override;
    void OnPhysicsStep() override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
