// A prop or AI car that takes three hits from the player car: smoke, then the smoke stops and the fire
// shows, then it explodes and is thrown up; 3.5 s later it is whole again. One contact counts once
// while the latch is closed.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

namespace Project::Codes::Scripts::Core {

class Damageable : public engine::Behaviour {
    BRIM_TYPE(Damageable)
  public:
    engine::Ref<engine::ParticleSystem> smokeEffect;
    engine::Ref<engine::ParticleSystem> fireEffect;
    engine::Ref<engine::GameObject> explosionEffect;
    engine::Ref<engine::AudioSource> explosionSound;
    int health = 3;
    float timeBetweenCollision = 1;
    engine::Vec3 collisionPoint{0.0f};
    bool collided = false;

    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields& f);

    // Hits counted so far (read by the run summary).
    int Hits() const { return hits_; }

  private:
    void TakeDamage();
    void ExplosionPush();

    int hits_ = 0;
};

}  // namespace Project::Codes::Scripts::Core
