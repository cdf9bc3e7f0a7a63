// A pedestrian figure: animated (and optionally walking backwards for a few seconds) until a car runs
// into it; then it goes limp as a ragdoll of its body parts, is flung, bleeds, screams, and a coin
// carrier hands its coins to the player. It is never hit twice.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {
class AudioSource;
}

namespace Wrenfold::Brimstack::Objects {

class Stickman : public engine::Behaviour {
    BRIM_TYPE(Stickman)
  public:
    // Layer of the things besides cars that knock figures over.
    static constexpr int KnockLayer = 24;

    engine::Ref<engine::GameObject> movingObject;
    float moveTime = 6;
    bool activated = false;
    bool isCoinMan = false;
    bool isWoman = false;
    engine::Ref<engine::GameObject> bloodVFX;
    engine::Ref<engine::AudioSource> stickmenAudio;

    bool IsDead() const { return triggered; }

    void OnStart() override;
    void OnPrepare() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    void Knock(const engine::GameObject& by);
    void Scream();
    void HandOverCoins();

    bool triggered = false;
};

// Flips the kinematic flag of every rigid body below `root` (not on root itself): a figure's parts
// are held by its animation while kinematic and fall as a ragdoll while not.
void FlipRagdoll(engine::GameObject& root);

}  // namespace Wrenfold::Brimstack::Objects
