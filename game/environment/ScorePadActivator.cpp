/*
 * Reacts to cars crossing the volume before the pads: AI racers are only counted, while the
 * player's car sets off the visual changes and, in a racing level, receives its rank. The arrival
 * count is shared by both paths, so the rank depends on the order in which cars enter. The boost
 * and confetti helpers look the player up through the level manager at each call and do nothing
 * when there is none.
 */
#include "game/environment/ScorePadActivator.h"

#include "engine/fx/Camera.h"
#include "engine/fx/RenderSettings.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "game/core/IAIController.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

namespace Wrenfold::Brimstack::Environment {

using engine::RenderSettings;
using Manager::CarLayers;
using Manager::LevelManager;
namespace tween = engine::tween;

namespace {
PlayerController* Player() {
    LevelManager* lm = LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}
}  // namespace

void ScorePadActivator::Describe(engine::Fields& f) {
    f.Field("scorePad", &ScorePadActivator::scorePad)
        .Field("finalConfetti", &ScorePadActivator::finalConfetti);
}

void ScorePadActivator::OnStart() {
    LevelManager* lm = LevelManager::Instance();
    // Plane-finale levels have no pads.
    if (lm && lm->LevelData().policeLevel && scorePad)
        scorePad->SetActive(false);
}

void ScorePadActivator::OnTriggerEnter(engine::Collider& other) {
    LevelManager* lm = LevelManager::Instance();
    if (!lm)
        return;
    engine::GameObject& o = *other.gameObject();
    // Must come before the player test, which returns for AI cars. CountAIArrival uses the level
    // manager without a null test of its own and relies on the one above.
    CountAIArrival(o);
    if (!CarLayers::IsPlayerCar(o))
        return;
    DeactivateBoost();
    SpawnExhaustConfetti();
    SpawnConfetti();
    IncreaseFogDistance();
    InCreaseRenderDistance();
    const auto& level = lm->LevelData();
    if (!level.bonusLevel && !level.policeLevel && scorePad)
        scorePad->SetActive(true);
    // With two AI cars counted, playerRate goes from 2 to 3 and the player is ranked third.
    // skipPlayer keeps another collider of the same car from raising the rank again.
    if (level.racingLevel && !skipPlayer) {
        skipPlayer = true;
        ++playerRate;
        lm->SetPlayerRank(playerRate);
    }
}

void ScorePadActivator::CountAIArrival(engine::GameObject& object) {
    // The collider sits on a child object and the AI controller on its parent, so the parent
    // stands for the car, both here and in playerList.
    engine::Transform* parent = object.transform().parent();
    LevelManager* lm = LevelManager::Instance();
    if (!parent || !lm->LevelData().racingLevel || skipPlayer || object.layer() != AIRaceCarLayer)
        return;
    engine::GameObject* car = parent->gameObject();
    auto* ai = car->GetComponent<IAIController>();
    // Police cars take no place in the race, and a car already listed is not counted twice when
    // several of its colliders enter.
    if (!ai || ai->IsPolice() || Counted(*car))
        return;
    ++playerRate;
    playerList.emplace_back(car);
}

bool ScorePadActivator::Counted(const engine::GameObject& car) const {
    for (const auto& ref : playerList) {
        if (ref.get() == &car)
            return true;
    }
    return false;
}

void ScorePadActivator::DeactivateBoost() {
    PlayerController* car = Player();
    if (VehicleBehaviour::WheelVehicle* vehicle = car ? car->WheelVehicle() : nullptr)
        vehicle->StopBoostParticles();
}

void ScorePadActivator::SpawnExhaustConfetti() {
    if (PlayerController* car = Player())
        car->ActivateConfetti();
}

void ScorePadActivator::SpawnConfetti() {
    for (const auto& p : finalConfetti) {
        if (p)
            p->Play();
    }
}

void ScorePadActivator::IncreaseFogDistance() {
    // Both distances start from their present values and take one second to reach 100 and 250. The
    // fog's end then meets the far clip plane, which InCreaseRenderDistance moves to 250 at once.
    tween::To([] { return RenderSettings::fogStartDistance(); },
              [](float d) { RenderSettings::SetFogStartDistance(d); }, 100.0f, 1.0f)
        .BindTo(this);
    tween::To([] { return RenderSettings::fogEndDistance(); },
              [](float d) { RenderSettings::SetFogEndDistance(d); }, 250.0f, 1.0f)
        .BindTo(this);
}

void ScorePadActivator::InCreaseRenderDistance() {
    if (engine::Camera* camera = engine::Camera::main())
        camera->farClipPlane = 250;
}

}  // namespace Wrenfold::Brimstack::Environment
