// A shark that jumps out of the water when an activation trigger switches it (either way): its jump
// animation calls PlayWaterParticles at the splash and KillShark at its end.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

namespace engine {
class Animator;
class ParticleSystem;
}  // namespace engine

class Shark : public engine::Behaviour, public Wrenfold::Brimstack::Core::IActivatable {
    BRIM_TYPE(Shark)
  public:
    engine::Ref<engine::ParticleSystem> waterSplashEffect;
    engine::Ref<engine::Animator> animator;
    bool activated = false;

    void Activate(bool active) override;
    void PlayWaterParticles();
    void KillShark();

    void OnCreate() override;
    static void Describe(engine::Fields& f);
};
