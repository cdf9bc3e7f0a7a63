#include "game/manager/CheckPoint.h"

#include "engine/physics/Collider.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Manager {

void CheckPoint::OnTriggerEnter(engine::Collider& other) {
    // Only the player car counts, once; anything else that passes through (traffic, race cars) goes
    // unnoticed.
    if (_isTrigger)
        return;
    if (!other.gameObject()->GetComponentInParent<Wrenfold::Brimstack::PlayerController>())
        return;
    _isTrigger = true;
    if (LevelManager* lm = LevelManager::Instance())
        lm->OnPlayerEnterCheckPoint(this);
}

}  // namespace Wrenfold::Brimstack::Manager
