/*
 * Sets the fuel needed to drive the active scene's route at full speed beside the fuel the car
 * starts with and can pick up. OfActiveScene gathers the figures and Describe puts them into
 * words. Without a level manager or player car the budget keeps its default values.
 */
#include "game/levels/FuelBudget.h"

#include "engine/core/Engine.h"
#include "game/environment/FinalRamp.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/JerryCan.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <fmt/format.h>

namespace Wrenfold::Brimstack::LevelSystem {

std::string FuelBudget::Describe() const {
    return fmt::format(
        "{:.0f} m of route at the speed limit burns {:.0f} fuel; the car starts with {:.0f} "
        "and {} fuel cans add {:.0f}",
        routeLength, needed, startFuel, cans, refills);
}

FuelBudget FuelBudget::OfActiveScene() {
    FuelBudget b;
    auto* lm = Manager::LevelManager::Instance();
    PlayerController* car = lm ? lm->PlayerController() : nullptr;
    if (!car)
        return b;
    // The route: from the car's start through every checkpoint to the final ramp.
    engine::Vec3 at = car->transform()->position();
    // Legs are straight lines in list order, so a winding road is longer than this figure.
    for (const auto& ref : lm->checkPoints) {
        if (Manager::CheckPoint* c = ref.get()) {
            b.routeLength += engine::math::Distance(at, c->transform()->position());
            at = c->transform()->position();
        }
    }
    for (auto* ramp : engine::FindObjectsOfType<Environment::FinalRamp>())
        b.routeLength += engine::math::Distance(at, ramp->transform()->position());
    b.startFuel = car->StartFuel();
    for (JerryCan* can : engine::FindObjectsOfType<JerryCan>()) {
        // One can adds a full tank at most: a factor of 1.5 with a capacity of 100 adds 100.
        b.refills += std::min(1.0f, can->increaseFactor) * car->FuelCapacity();
        ++b.cans;
    }
    // At the speed limit the car burns FuelConsumption of the tank a second (x burnRate).
    float cruise = car->DefaultMaxSpeed() / VehicleBehaviour::WheelVehicle::SpeedFactor;
    // For example, 1000 m at 20 m/s takes 50 s; with capacity 100, consumption 0.02 and burnRate 1
    // that needs 100 fuel. A zero cruise speed would divide by zero, so needed is then left alone.
    if (cruise > 0)
        b.needed = b.routeLength / cruise * car->FuelCapacity() * car->FuelConsumption() * car->burnRate;
    return b;
}

}  // namespace Wrenfold::Brimstack::LevelSystem
