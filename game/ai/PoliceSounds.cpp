/*
 * Plays the audio source on its own object at each player entry, and does nothing if there is
 * none.
 */
#include "game/ai/PoliceSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"

void PoliceSounds::OnTriggerEnter(engine::Collider& other) {
    if (!Wrenfold::Brimstack::Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    if (auto* a = GetComponent<engine::AudioSource>())
        a->Play();
}
