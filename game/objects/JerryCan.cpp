/*
 * Splits the pickup in two: the touch gives the boost and starts the flight, and the end of the
 * flight refuels and destroys the can.
 */
#include "game/objects/JerryCan.h"

#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"
#include "game/objects/MagnetFlight.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack {

using Objects::MagnetFlight;

void JerryCan::Describe(engine::Fields& f) {
    Boost::Describe(f);
    f.Field("smoothFactor", &JerryCan::smoothFactor).Field("increaseFactor", &JerryCan::increaseFactor);
}

void JerryCan::OnTriggerEnter(engine::Collider& other) {
    Boost::OnTriggerEnter(other);
    engine::GameObject& o = *other.gameObject();
    PlayerController* car = o.GetComponentInParent<PlayerController>();
    if (car && Manager::CarLayers::IsPlayerCar(o))
        car->JerryCanBoost(boost);
    // A set target marks the flight as begun, so a second touch cannot start another.
    if (target || !car)
        return;
    player = car;
    target = other.transform();
    StartRoutine(Follow());
    if (auto* own = GetComponent<engine::Collider>())
        engine::Destroy(own);
}

engine::Routine JerryCan::Follow() {
    while (true) {
        engine::Transform* to = target.get();
        if (!to)
            break;
        MagnetFlight::Step(*transform(), *to, smoothFactor);
        co_await engine::Wait::NextFrame();
        // Tested again after the wait, since the target can vanish between frames. Losing it ends
        // the flight too, and Collect still refuels if the car exists.
        if (!target || MagnetFlight::Arrived(*transform(), *target))
            break;
    }
    Collect();
}

void JerryCan::Collect() {
    if (PlayerController* car = player.get())
        car->CollectedFuel(increaseFactor);
    engine::Destroy(gameObject());
}

}  // namespace Wrenfold::Brimstack
