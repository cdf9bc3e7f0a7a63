/*
 * Passes a car's entry into the volume to the AI car's controller or, for the player, to the level
 * manager, which may move the respawn point.
 */
#include "game/manager/CheckPoint.h"

#include "engine/physics/Collider.h"
#include "game/core/IAIController.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Manager {

void CheckPoint::OnTriggerEnter(engine::Collider& other) {
    // AI race cars report every checkpoint they pass; the player car only its first pass.
    if (CarLayers::IsAIRaceCar(*other.gameObject())) {
        auto* ai = other.gameObject()->GetComponentInParent<Wrenfold::Brimstack::IAIController>();
        if (ai && ai->IsRaceCar())
            ai->OnEnteringCheckPoint(this);
    }
    // Tested after the AI branch, so AI cars still report once the player has passed.
    if (_isTrigger)
        return;
    if (!other.gameObject()->GetComponentInParent<Wrenfold::Brimstack::PlayerController>())
        return;
    // Stays set even if the level manager ignores this checkpoint for an index not above the last
    // accepted.
    _isTrigger = true;
    if (LevelManager* lm = LevelManager::Instance())
        lm->OnPlayerEnterCheckPoint(this);
}

}  // namespace Wrenfold::Brimstack::Manager
