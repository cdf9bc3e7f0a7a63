#include "game/manager/AIManager.h"

#include "engine/physics/Collider.h"
#include "game/core/ICarDriverAI.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Manager {

void AIManager::Describe(engine::Fields& f) {
    f.Field("AIPrefab", &AIManager::AIPrefab)
        .Field("wayPoints", &AIManager::wayPoints)
        .Field("spawnPos", &AIManager::spawnPos);
}

void AIManager::OnStart() {
    // The car is copied now, inactive (nothing of it is created), so the spawn in play copies nothing.
    if (engine::GameObject* prefab = AIPrefab.get(); prefab && !triggered && !ready_) {
        engine::GameObject* car = engine::InstantiateInactive(*prefab);
        ready_ = engine::Ref<engine::GameObject>(car);
        // Its route now, so that handing it over again at the spawn fills the room taken here.
        if (auto* follower = car->GetComponent<ICarDriverAI>())
            follower->SetWayPoints(wayPoints);
    }
}

void AIManager::OnTriggerEnter(engine::Collider& other) {
    if (triggered || !CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    triggered = true;
    engine::GameObject* prefab = AIPrefab.get();
    engine::Transform* at = spawnPos.get();
    if (!prefab || !at) {
        engine::Log::Errorf("AI spawn trigger '{}' has no {}", gameObject()->name(),
                            prefab ? "spawnPos" : "AIPrefab");
        return;
    }
    engine::GameObject* car = ready_.get();
    ready_ = {};
    if (car) {
        // Placed, then switched on: created, enabled and started there, as a fresh copy would be.
        car->transform().SetPositionAndRotation(at->position(), at->rotation());
        car->SetActive(prefab->activeSelf());
    } else {
        car = engine::Instantiate(*prefab, at->position(), at->rotation());
    }
    if (auto* follower = car->GetComponent<ICarDriverAI>()) {
        follower->SetWayPoints(wayPoints);
    } else {
        engine::Log::Errorf("AI car '{}' has no route follower for its waypoints", car->name());
    }
}

}  // namespace Wrenfold::Brimstack::Manager
