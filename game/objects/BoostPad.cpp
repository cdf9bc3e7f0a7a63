#include "game/objects/BoostPad.h"

#include "engine/physics/Collider.h"
#include "game/core/ICarDriver.h"
#include "game/manager/CarLayers.h"
#include "game/vehicle/PlayerController.h"

using Wrenfold::Brimstack::PlayerController;
using Wrenfold::Brimstack::Manager::CarLayers;

void BoostPad::OnTriggerEnter(engine::Collider& other) {
    Boost::OnTriggerEnter(other);
    engine::GameObject& o = *other.gameObject();
    if (!CarLayers::IsPlayerCar(o)) {
        // AI race cars boost on every touch: the lockout is the player's.
        if (CarLayers::IsAIRaceCar(o)) {
            if (ICarDriver* driver = o.GetComponentInParent<ICarDriver>())
                driver->Boost(boost);
        }
        return;
    }
    if (isBoosting)
        return;
    if (PlayerController* car = o.GetComponentInParent<PlayerController>())
        car->Boost(boost, true);
    // Set after the base reaction scheduled the reset: one boost per second, however many of the
    // car's colliders touch the pad.
    isBoosting = true;
}
