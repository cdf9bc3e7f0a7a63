/*
 * Enables the officer's animator on the first player entry; triggered is set before the lookup, so
 * an entry without an officer counts too.
 */
#include "game/ai/PoliceActivator.h"

#include "engine/fx/Animator.h"
#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"

void PoliceActivator::OnTriggerEnter(engine::Collider& other) {
    if (triggered || !Wrenfold::Brimstack::Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    triggered = true;
    engine::GameObject* officer = policeMan.get();
    if (auto* a = officer ? officer->GetComponent<engine::Animator>() : nullptr)
        a->SetEnabled(true);
}
