/*
 * Turns each entry on the watched layer into a delayed call of CallRespawn.
 */
#include "game/objects/RotationTrigger.h"

#include "engine/physics/Collider.h"
#include "game/manager/LevelManager.h"

namespace Wrenfold::Brimstack::Objects {

void RotationTrigger::OnCreate() {
    // Invoke finds the method by this string, so the two must match.
    DefineMethod("CallRespawn", [this] { CallRespawn(); });
}

void RotationTrigger::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject()->layer() == WatchedLayer)
        Invoke("CallRespawn", 2.0f);
}

void RotationTrigger::CallRespawn() {
    // Looked up when the delay ends; without a level manager by then, nothing happens.
    if (auto* lm = Manager::LevelManager::Instance())
        lm->RespawnPlayer(false);
}

}  // namespace Wrenfold::Brimstack::Objects
