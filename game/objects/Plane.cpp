/*
 * Filters contacts by layer and passes the matching ones to the level manager.
 */
#include "game/objects/Plane.h"

#include "engine/physics/Collision.h"
#include "game/manager/LevelManager.h"

void Plane::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject)
        return;
    // Logged before the layer test, so contacts that cause no respawn show up too.
    engine::Log::Info(collision.gameObject->name());
    if (collision.gameObject->layer() != RespawnLayer)
        return;
    if (auto* lm = Wrenfold::Brimstack::Manager::LevelManager::Instance())
        lm->RespawnPlayer(true);
}
