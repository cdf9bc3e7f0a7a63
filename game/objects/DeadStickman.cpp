/*
 * Flips the ragdoll once at start and again at each entry of the player car.
 */
#include "game/objects/DeadStickman.h"

#include "engine/fx/Animator.h"
#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"
#include "game/objects/Stickman.h"

namespace Wrenfold::Brimstack::Objects {

void DeadStickman::OnStart() {
    FlipRagdoll(*gameObject());
}

void DeadStickman::OnTriggerEnter(engine::Collider& other) {
    if (!Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    // A running animator would keep writing poses over the physics, so it stops before the flip.
    if (auto* a = GetComponent<engine::Animator>())
        a->SetEnabled(false);
    FlipRagdoll(*gameObject());
}

}  // namespace Wrenfold::Brimstack::Objects
