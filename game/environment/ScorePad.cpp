/*
 * Turns the player car's touch on a pad into a score and a delayed stop. The entry handler stores
 * the car's controller before anything else runs, because the confetti and smoke methods reach the
 * car only through that reference. While carEntered is set, further colliders of the car do not
 * repeat the work.
 */
#include "game/environment/ScorePad.h"

#include "engine/physics/Collider.h"
#include "game/camera/CameraFollow.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <algorithm>

namespace Wrenfold::Brimstack::Environment {

using Manager::LevelManager;

void ScorePad::Describe(engine::Fields& f) {
    f.Field("score", &ScorePad::score);
}

void ScorePad::OnCreate() {
    // Invoke in OnTriggerEnter asks for StopCar by this string, so the two spellings must stay
    // equal.
    DefineMethod("StopCar", [this] { StopCar(); });
    DefineMethod("DeactivateExhaustConfetti", [this] { DeactivateExhaustConfetti(); });
    DefineMethod("TurnOffSmoke", [this] { TurnOffSmoke(); });
}

void ScorePad::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = *other.gameObject();
    if (carEntered || !Manager::CarLayers::IsPlayerCar(o))
        return;
    carEntered = true;
    playerController = o.GetComponentInParent<PlayerController>();
    DeactivateExhaustConfetti();
    MultiplyScore();
    if (PlayerController* car = playerController.get(); car && car->WheelVehicle())
        car->WheelVehicle()->boosting = false;
    if (auto* camera = VehicleBehaviour::CameraFollow::Instance())
        camera->SetBoostEffect(false);
    Invoke("StopCar", 0.1f);
}

void ScorePad::OnTriggerExit(engine::Collider&) {
    carEntered = false;
}

void ScorePad::MultiplyScore() {
    LevelManager* lm = LevelManager::Instance();
    // Pads raise the score and do not add up: with 30 held, a pad of 50 makes it 50 and a pad of
    // 20 changes nothing. A field of 150000 counts as 100000.
    const int value = std::clamp(score, 0, MaxScore);
    if (value != score)
        engine::Log::Warningf("Score pad '{}' awards {}, outside 0 .. {}; it awards {}", gameObject()->Path(),
                              score, MaxScore, value);
    if (lm && lm->Score() < value)
        lm->SetScore(value);
}

void ScorePad::StopCar() {
    if (LevelManager* lm = LevelManager::Instance())
        lm->StopCar();
}

void ScorePad::DeactivateExhaustConfetti() {
    if (PlayerController* car = playerController.get())
        car->DeactivateConfetti();
}

void ScorePad::TurnOffSmoke() {
    PlayerController* car = playerController.get();
    VehicleBehaviour::WheelVehicle* vehicle = car ? car->WheelVehicle() : nullptr;
    if (!vehicle)
        return;
    for (const auto& p : vehicle->gasParticles) {
        if (p)
            p->Stop();
    }
}

}  // namespace Wrenfold::Brimstack::Environment
