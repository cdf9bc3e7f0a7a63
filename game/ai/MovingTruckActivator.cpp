/*
 * Starts the truck on a player entry by playing its sound and raising its flag, the same two steps
 * as MovingTruck::Activate; with no truck set it does nothing.
 */
#include "game/ai/MovingTruckActivator.h"

#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Objects {

void MovingTruckActivator::Describe(engine::Fields& f) {
    f.Field("movingTruck", &MovingTruckActivator::movingTruck);
}

void MovingTruckActivator::OnTriggerEnter(engine::Collider& other) {
    MovingTruck* truck = movingTruck.get();
    if (!truck || !Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    truck->PlaySound();
    truck->activated = true;
}

}  // namespace Wrenfold::Brimstack::Objects
