/*
 * When the player's car enters, switches the rail object on, then finds the scene's MovingTrain
 * and has it spawn.
 */
#include "game/ai/TrainTrigger.h"

#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Objects {

void TrainTrigger::Describe(engine::Fields& f) {
    f.Field("rail", &TrainTrigger::rail);
}

void TrainTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    if (engine::GameObject* r = rail.get())
        r->SetActive(true);
    // Looked up afresh on each entry, so train needs no scene value.
    train = engine::Ref<MovingTrain>(engine::FindObjectOfType<MovingTrain>());
    if (MovingTrain* t = train.get())
        t->SpawnTrain();
}

}  // namespace Wrenfold::Brimstack::Objects
