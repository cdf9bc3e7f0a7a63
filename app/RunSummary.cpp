/*
 * Builds the JSON summary of a run from the engine clock, the active scene, the level manager and
 * the player car as they are at the moment of the call. Nothing is kept between calls. Level and
 * car may each be missing, so their fields then fall back to null or zero, or, for the car's name,
 * are left out.
 */
#include "app/RunSummary.h"

#include "engine/core/Runtime.h"
#include "game/shop/CarList.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <cmath>

namespace brimstack {

using Wrenfold::Brimstack::Manager::LevelManager;

namespace {
Wrenfold::Brimstack::PlayerController* Player() {
    LevelManager* lm = LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}
}  // namespace

const char* StateName(LevelManager::State s) {
    switch (s) {
        case LevelManager::State::Idle:
            return "Idle";
        case LevelManager::State::Over:
            return "Over";
        case LevelManager::State::Playing:
            return "Playing";
        case LevelManager::State::Stopped:
            return "Stopped";
        case LevelManager::State::OutOfFuel:
            return "OutOfFuel";
        case LevelManager::State::OnScorePad:
            return "OnScorePad";
        case LevelManager::State::Lose:
            return "Lose";
    }
    // Reached only by a value outside the listed states; with no default label, a compiler can
    // warn when a state is added without a name here.
    return "?";
}

nlohmann::json RunSummary() {
    engine::Runtime& rt = engine::Runtime::Current();
    nlohmann::json s;
    s["level"] = rt.ActiveScene().name();
    LevelManager* lm = LevelManager::Instance();
    // Both branches are wrapped as json because the conditional operator needs one common type for
    // a string and null.
    s["state"] = lm ? nlohmann::json(StateName(lm->currentState)) : nlohmann::json(nullptr);
    s["coinScore"] = lm ? lm->Score() : 0;
    auto* player = Player();
    s["driftScore"] = player ? player->Score() : 0;
    // The selected car of the catalogue, or "own" where the level keeps the car placed in it.
    if (lm)
        s["car"] = lm->LevelData().ignoreCar ? std::string("own")
                                             : Wrenfold::Brimstack::Shop::CarList::Instance()->SelectedCar();
    s["fuel"] = player ? player->Fuel() : 0.0f;
    s["gameSeconds"] = SummarySeconds(rt.clock().frameTime);
    s["frames"] = rt.clock().frameCount;
    return s;
}

// 12.34567 is scaled to 12345.67, rounds to 12346 and comes back as 12.346.
double SummarySeconds(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

float PlayerSpeed() {
    auto* player = Player();
    return player && player->WheelVehicle() ? player->WheelVehicle()->Speed() : 0.0f;
}

}  // namespace brimstack
