/*
 * Breaks the barrier once, when a player car or an AI race car first enters: it shows the
 * particles, lets the pieces fall and schedules SelfDestruct two seconds later. The isBroken flag
 * keeps later cars from repeating this.
 */
#include "game/ai/RailRoadBlocker.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "game/manager/CarLayers.h"
#include "game/sound/SoundManager.h"

namespace Wrenfold::Brimstack::Objects {

using Manager::CarLayers;

void RailRoadBlocker::Describe(engine::Fields& f) {
    f.Field("pieces", &RailRoadBlocker::pieces)
        .Field("particles", &RailRoadBlocker::particles)
        .Field("woodBreakAudio", &RailRoadBlocker::woodBreakAudio);
}

void RailRoadBlocker::OnCreate() {
    DefineMethod("SelfDestruct", [this] { SelfDestruct(); });
}

void RailRoadBlocker::OnTriggerEnter(engine::Collider& other) {
    const engine::GameObject& o = *other.gameObject();
    const bool player = CarLayers::IsPlayerCar(o);
    if (isBroken || !(player || CarLayers::IsAIRaceCar(o)))
        return;
    isBroken = true;
    Invoke("SelfDestruct", 2.0f);
    // AI race cars break the barrier too, but only the player's own hit is felt.
    if (player)
        engine::Services::Haptics().Vibrate(50);
    for (const auto& p : particles) {
        if (engine::GameObject* fx = p.get())
            fx->SetActive(true);
    }
    auto* sounds = Utilities::Sound::SoundManager::Instance();
    for (const auto& ref : pieces) {
        engine::Rigidbody* piece = ref.get();
        if (!piece)
            continue;
        // Turning gravity on does not by itself move a sleeping body, so each piece is woken as
        // well.
        piece->SetUseGravity(true);
        piece->WakeUp();
        // The barrier's own audio source takes precedence; the sound manager is the fallback when
        // none is set.
        if (auto* a = woodBreakAudio.get())
            a->Play();
        else if (sounds)
            sounds->PlaySound("railsign_collide", 0);
    }
}

}  // namespace Wrenfold::Brimstack::Objects
