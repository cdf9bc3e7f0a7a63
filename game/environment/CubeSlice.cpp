/*
 * Runs two independent reactions for one half: a collision with the player car changes its layer,
 * and a routine started on each enable polls the car's position until the half can be switched
 * off.
 */
#include "game/environment/CubeSlice.h"

#include "engine/physics/Collision.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Environment {

namespace {
constexpr float kLookEvery = 0.25f;  // seconds between looks at where the car is
}

void CubeSlice::OnEnable() {
    StartRoutine(PutAwayOnceBehind());
}

void CubeSlice::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject && Manager::CarLayers::IsPlayerCar(*collision.gameObject))
        gameObject()->SetLayer(PassedLayer);
}

engine::Routine CubeSlice::PutAwayOnceBehind() {
    while (true) {
        co_await engine::Wait::Seconds(kLookEvery);
        auto* lm = Manager::LevelManager::Instance();
        PlayerController* car = lm ? lm->PlayerController() : nullptr;
        if (!car)
            continue;
        const engine::Transform& c = *car->transform();
        // Signed distance along the car's heading: with the car at z 100 facing +z, a half at z 70
        // gives -30 and goes, one at z 80 gives -20 and stays.
        if (glm::dot(transform()->position() - c.position(), c.forward()) < -PutAwayBehind) {
            gameObject()->SetActive(false);
            co_return;
        }
    }
}

}  // namespace Wrenfold::Brimstack::Environment
