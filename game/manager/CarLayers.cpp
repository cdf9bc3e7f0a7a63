/*
 * Compares an object's layer with that of a reference car looked up anew on each call, so the
 * answer follows the current level. Anything else on the same layer also counts as that car.
 */
#include "game/manager/CarLayers.h"

#include "engine/core/GameObject.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Manager {

bool CarLayers::IsPlayerCar(const engine::GameObject& object) {
    LevelManager* lm = LevelManager::Instance();
    auto* car = lm ? lm->PlayerController() : nullptr;
    return car && object.layer() == car->gameObject()->layer();
}

bool CarLayers::IsAIRaceCar(const engine::GameObject& object) {
    LevelManager* lm = LevelManager::Instance();
    engine::GameObject* marker = lm ? lm->aiRaceCar.get() : nullptr;
    return marker && object.layer() == marker->layer();
}

}  // namespace Wrenfold::Brimstack::Manager
