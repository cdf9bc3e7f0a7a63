/*
 * Spins a road key and handles its pickup by the player car. A touch raises the shared counter,
 * plays the sound, flags the level if the wallet has room, and destroys the key. The wallet is
 * only read here; the flag on LevelManager carries the result onward.
 */
#include "game/objects/Key.h"

#include "engine/physics/Collider.h"
#include "engine/services/Settings.h"
#include "engine/tween/Tween.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/shop/ResourceManager.h"
#include "game/sound/SoundManager.h"

namespace Wrenfold::Brimstack::Objects {

using Utilities::ResourceManagers::ResourceKeys;

void Key::Describe(engine::Fields& f) {
    f.Field("speed", &Key::speed);
}

void Key::OnStart() {
    count() = 0;
    if (speed > 0) {
        // One turn takes 360 / speed seconds, so the default 90 gives 4 s. The test above keeps a
        // zero speed out of the division.
        engine::tween::Rotate(*transform(), engine::Vec3(0, 360, 0), 360.0f / speed,
                              engine::tween::Turn::EulerBy)
            .SetEase(engine::tween::Ease::Linear)
            .SetLoops(engine::tween::kForever, engine::tween::LoopMode::Incremental);
    }
}

void Key::OnTriggerEnter(engine::Collider& other) {
    if (!Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    // Counted before the wallet test, so a key that yields nothing still counts as touched.
    ++count();
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("key", 0);
    // With three keys in the wallet a touched key goes without counting for the level.
    if (Utilities::ResourceManagers::ResourceManager::GetResource(ResourceKeys::Key) <= 2) {
        if (auto* lm = Manager::LevelManager::Instance())
            lm->keyCollected = true;
    }
    engine::Destroy(gameObject());
}

}  // namespace Wrenfold::Brimstack::Objects
