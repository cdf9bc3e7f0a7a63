/*
 * The first activation enables the animator, and the animation then drives the rest through the
 * two named methods.
 */
#include "game/objects/Shark.h"

#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "game/sound/SoundManager.h"

void Shark::Describe(engine::Fields& f) {
    f.Field("waterSplashEffect", &Shark::waterSplashEffect).Field("animator", &Shark::animator);
}

void Shark::OnCreate() {
    // The animation calls these by name, so renaming one here means changing the animation too.
    DefineMethod("PlayWaterParticles", [this] { PlayWaterParticles(); });
    DefineMethod("KillShark", [this] { KillShark(); });
}

void Shark::Activate(bool) {
    if (activated)
        return;
    // Never cleared, so later activations do nothing.
    activated = true;
    if (engine::Animator* a = animator.get())
        a->SetEnabled(true);
}

void Shark::PlayWaterParticles() {
    if (auto* sounds = Wrenfold::Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("water_splash_shark", 0);
    if (engine::ParticleSystem* p = waterSplashEffect.get())
        p->Play();
}

void Shark::KillShark() {
    engine::Destroy(gameObject());
}
