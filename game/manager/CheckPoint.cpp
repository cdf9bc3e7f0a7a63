#include "game/manager/CheckPoint.h"

#include "engine/physics/Collider.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Manager {

void CheckPoint::OnTriggerEnter(engine::Collider& other) {
    // AI race cars report their checkpoints here too once the AI cars exist (their layer is the one of
    // the level manager's aiRaceCar object).
    if (_isTrigger)
        return;
    if (!other.gameObject()->GetComponentInParent<Wrenfold::Brimstack::PlayerController>())
        return;
    _isTrigger = true;
    if (LevelManager* lm = LevelManager::Instance())
        lm->OnPlayerEnterCheckPoint(this);
}

}  // namespace Wrenfold::Brimstack::Manager
