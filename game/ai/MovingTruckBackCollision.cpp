/*
 * Answers a contact with the player car by sound, vibration and sparks, and leaves the level state
 * and the car's controls alone.
 */
#include "game/ai/MovingTruckBackCollision.h"

#include "engine/physics/Collision.h"
#include "engine/services/Services.h"
#include "game/manager/CarLayers.h"
#include "game/objects/Effects.h"
#include "game/sound/SoundManager.h"

void MovingTruckBackCollision::Describe(engine::Fields& f) {
    f.Field("Particle", &MovingTruckBackCollision::Particle);
}

void MovingTruckBackCollision::OnPrepare() {
    // A hit's sparks are copied while the level loads.
    Wrenfold::Brimstack::Objects::Effects::Reserve(Particle.get(),
                                                   Wrenfold::Brimstack::Objects::Effects::kContactSparks);
}

void MovingTruckBackCollision::OnCollisionEnter(const engine::Collision& collision) {
    // The null test must come first, since the layer check dereferences the object.
    if (!collision.gameObject || !Wrenfold::Brimstack::Manager::CarLayers::IsPlayerCar(*collision.gameObject))
        return;
    // A missing sound manager drops only the sound; the vibration and sparks still follow. No flag
    // is kept, so a new contact plays everything again.
    if (auto* sounds = Wrenfold::Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("car_crash", 0);
    engine::Services::Haptics().Vibrate(500);
    Wrenfold::Brimstack::Objects::Effects::SpawnSpark(collision, Particle.get());
}
