/*
 * Passes each player entry on to the RailroadSign in its parent chain, so the trigger has to sit
 * within the sign's hierarchy.
 */
#include "game/ai/RailRoadActivator.h"

#include "engine/physics/Collider.h"
#include "game/ai/RailroadSign.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Objects {

void RailRoadActivator::OnTriggerEnter(engine::Collider& other) {
    if (!Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    if (auto* sign = gameObject()->GetComponentInParent<RailroadSign>())
        sign->Activate(true);
}

}  // namespace Wrenfold::Brimstack::Objects
