// A figure with a rocket launcher: activated, it aims at a marker on the road and fires one slow rocket
// there. The blast sets a player car within range on fire and stops it, and throws the player car and
// the AI cars within range away.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

namespace engine {
class Animator;
}

namespace Wrenfold::Brimstack::Objects {

class RPGMan : public engine::Behaviour, public Core::IActivatable {
    BRIM_TYPE(RPGMan)
  public:
    enum class State : int { Idle = 0, Aiming = 1 };

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> rpgBullet;
    engine::Ref<engine::Transform> aimTransform;
    float bulletTimeToReachTarget = 8;
    engine::Ref<engine::GameObject> explosionEffectPrefab;
    float explosionRange = 3;
    int explosionForce = 32;
    engine::LayerMask aiLayer;
    State state = State::Idle;

    void Activate(bool active) override;
    void OnPrepare() override;
    static void Describe(engine::Fields& f);

    // Rockets that have blown up at their marker (read by the run summary).
    int Blasts() const { return blasts_; }
    // Blasts that caught the player car.
    int PlayerHits() const { return playerHits_; }

  private:
    void Fire();
    void Explode();
    engine::Routine HitAfterBlast();
    void HitPlayer(const engine::Vec3& at);
    void HitAICars(const engine::Vec3& at);

    int blasts_ = 0;
    int playerHits_ = 0;
};

}  // namespace Wrenfold::Brimstack::Objects
