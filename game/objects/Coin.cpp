#include "game/objects/Coin.h"

#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Effects.h"
#include "game/objects/MagnetFlight.h"
#include "game/sound/SoundManager.h"

namespace Wrenfold::Brimstack {

using Objects::MagnetFlight;

void Coin::Describe(engine::Fields& f) {
    f.Field("smoothFactor", &Coin::smoothFactor).Field("particleSystem", &Coin::particleSystem);
}

void Coin::OnCreate() {
    Objects::Effects::Reserve(particleSystem.get(), Objects::Effects::kOneAtATime);
}

void Coin::OnTriggerEnter(engine::Collider& other) {
    if (target)
        return;
    target = other.transform();
    StartRoutine(Follow());
    // Touched once: nothing else collects it on the way.
    if (auto* own = GetComponent<engine::Collider>())
        engine::Destroy(own);
}

engine::Routine Coin::Follow() {
    while (true) {
        engine::Transform* to = target.get();
        if (!to)
            break;  // what touched it is gone: the coin was still earned
        MagnetFlight::Step(*transform(), *to, smoothFactor);
        co_await engine::Wait::NextFrame();
        // Tested again because the target may have been destroyed during the wait, and Arrived
        // needs a live transform.
        if (!target || MagnetFlight::Arrived(*transform(), *target))
            break;
    }
    Collect();
}

void Coin::Collect() {
    if (auto* lm = Manager::LevelManager::Instance())
        lm->SetScore(lm->Score() + 1);
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlayRandomSound("coin");
    // Real time: the burst goes 2 s later whatever the time scale.
    Objects::Effects::Spawn(particleSystem.get(), transform()->position(), engine::math::Identity(), 2.0f,
                            nullptr, true);
    engine::Destroy(gameObject());
}

}  // namespace Wrenfold::Brimstack
