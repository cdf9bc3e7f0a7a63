// Crash feedback on a solid object hit by the player car or an AI race car: the crash sound, sparks at
// the contact points and, for the player, a vibration. One reaction per 0.75 s.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {
class AudioSource;
}

namespace Wrenfold::Brimstack::Core {

class CollisionEffects : public engine::Behaviour {
    BRIM_TYPE(CollisionEffects)
  public:
    // Layer of the AI race cars' colliders.
    static constexpr int AIRaceCarLayer = 20;

    bool collided = false;
    engine::Ref<engine::GameObject> spark;
    engine::Ref<engine::AudioSource> audio;

    void OnCreate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields& f);

    // Reactions so far (read by the run summary).
    int Reactions() const { return reactions_; }

  private:
    int reactions_ = 0;
};

}  // namespace Wrenfold::Brimstack::Core
