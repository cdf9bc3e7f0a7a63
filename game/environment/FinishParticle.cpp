/*
 * Acts on the level manager's player controller rather than on one found through the collider that
 * entered; other cars are ignored, and nothing happens when there is no controller.
 */
#include "game/environment/FinishParticle.h"

#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Environment {

void FinishParticle::OnTriggerEnter(engine::Collider& other) {
    if (!Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    if (PlayerController* car = Manager::LevelManager::Instance()->PlayerController()) {
        car->DeactivateConfetti();
        car->DeactivateBoost();
    }
}

}  // namespace Wrenfold::Brimstack::Environment
