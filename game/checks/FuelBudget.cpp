/*
 * Works out whether a level's fuel lasts by turning the scene into distances along one route.
 * OfActiveScene joins car, checkpoints and ramp into a polyline, places the cans on it with
 * AlongRoute, then simulates the tank from stop to stop. Describe puts the resulting numbers into
 * a sentence.
 */
#include "game/checks/FuelBudget.h"

#include "engine/core/Engine.h"
#include "game/environment/FinalRamp.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/JerryCan.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace Wrenfold::Brimstack::LevelSystem {

std::string FuelBudget::Describe() const {
    std::string text = fmt::format(
        "{:.0f} m of route at the speed limit burns {:.0f} fuel; the car starts with {:.0f} "
        "and {} fuel cans add {:.0f}",
        routeLength, needed, startFuel, cans, refills);
    if (dryAt >= 0)
        text += fmt::format("; the tank runs dry at {:.0f} m", dryAt);
    return text;
}

namespace {

// Distance along a polyline to the point nearest p.
float AlongRoute(const std::vector<engine::Vec3>& route, const engine::Vec3& p) {
    float best = std::numeric_limits<float>::max(), along = 0, at = 0;
    for (std::size_t i = 1; i < route.size(); ++i) {
        engine::Vec3 a = route[i - 1], ab = route[i] - a;
        float len = engine::math::Magnitude(ab);
        // The projection is clamped to the segment, so a can beyond an end counts at that end. Two
        // route points in the same place give length 0, which must not be divided by.
        float t = len > 0 ? std::clamp(glm::dot(p - a, ab) / (len * len), 0.0f, 1.0f) : 0.0f;
        float d = engine::math::Distance(p, a + ab * t);
        if (d < best) {
            best = d;
            along = at + t * len;
        }
        at += len;
    }
    return along;
}

}  // namespace

FuelBudget FuelBudget::OfActiveScene() {
    FuelBudget b;
    auto* lm = Manager::LevelManager::Instance();
    PlayerController* car = lm ? lm->PlayerController() : nullptr;
    if (!car)
        return b;
    // The route: from the car's start through every checkpoint to the final ramp.
    std::vector<engine::Vec3> route{car->transform()->position()};
    for (const auto& ref : lm->checkPoints)
        if (Manager::CheckPoint* c = ref.get())
            route.push_back(c->transform()->position());
    for (auto* ramp : engine::FindObjectsOfType<Environment::FinalRamp>())
        route.push_back(ramp->transform()->position());
    for (std::size_t i = 1; i < route.size(); ++i)
        b.routeLength += engine::math::Distance(route[i - 1], route[i]);
    b.startFuel = car->StartFuel();
    std::vector<std::pair<float, float>> stops;  // (metres along the route, refill)
    for (JerryCan* can : engine::FindObjectsOfType<JerryCan>()) {
        float refill = std::min(1.0f, can->increaseFactor) * car->FuelCapacity();
        stops.emplace_back(AlongRoute(route, can->transform()->position()), refill);
        // The sum counts the refill whole, while the drive below caps the tank at capacity, so a
        // can reached with a nearly full tank is worth less there.
        b.refills += refill;
        ++b.cans;
    }
    // At the speed limit the car burns FuelConsumption of the tank a second (x burnRate).
    float cruise = car->DefaultMaxSpeed() / VehicleBehaviour::WheelVehicle::SpeedFactor;
    if (cruise <= 0 || b.routeLength <= 0)
        return b;
    // Seconds of driving times fuel per second: 1000 m at 20 m/s take 50 s, and a capacity of 100
    // with consumption 0.02 and burnRate 1 burns 100.
    b.needed = b.routeLength / cruise * car->FuelCapacity() * car->FuelConsumption() * car->burnRate;
    // Drive the route can by can: the tank must reach each one (and the end), never above capacity.
    float perMetre = b.needed / b.routeLength, fuel = std::min(b.startFuel, car->FuelCapacity()), at = 0;
    std::sort(stops.begin(), stops.end());
    // The route's end is a last stop without refill. AlongRoute returns no more than the route's
    // length, so appending it after the sort keeps the order.
    stops.emplace_back(b.routeLength, 0.0f);
    for (auto [d, refill] : stops) {
        // With 50 fuel, 0.1 burnt per metre and the next can 600 m on, 50 - 60 is below 0 and the
        // tank runs dry 500 m past the last stop.
        if (fuel - (d - at) * perMetre < 0) {
            b.dryAt = at + fuel / perMetre;
            break;
        }
        fuel = std::min(car->FuelCapacity(), fuel - (d - at) * perMetre + refill);
        at = d;
    }
    return b;
}

}  // namespace Wrenfold::Brimstack::LevelSystem
