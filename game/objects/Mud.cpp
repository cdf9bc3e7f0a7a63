#include "game/objects/Mud.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/IInGameMenu.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Objects {

using Manager::CarLayers;
using Manager::LevelManager;

namespace {
void SetOnMud(bool onMud) {
    if (auto* lm = LevelManager::Instance())
        lm->onMud = onMud;
    if (auto* hud = UI::IInGameMenu::Instance())
        hud->MudWarningGlow();
}
}  // namespace

void Mud::Describe(engine::Fields& f) {
    f.Field("decreaseSpeedFactor", &Mud::decreaseSpeedFactor)
        .Field("increaseBurnFactor", &Mud::increaseBurnFactor);
}

void Mud::OnCreate() {
    DefineMethod("ResetMud", [this] { ResetMud(); });
}

void Mud::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = *other.gameObject();
    if (foundCar || !CarLayers::IsPlayerCar(o))
        return;
    PlayerController* car = o.GetComponentInParent<PlayerController>();
    if (!car)
        return;
    // A second slowdown while still inside (another collider, after the 2 s) comes on top of the first
    // but keeps the values from before the mud, so that leaving gives the car its own values back.
    if (!inside_ || player.get() != car) {
        carMaxSpeed = car->maxSpeed;
        carBurnRate = car->burnRate;
    }
    player = car;
    inside_ = true;
    car->burnRate *= 1 + decreaseSpeedFactor + increaseBurnFactor;
    car->maxSpeed *= 1 - decreaseSpeedFactor;
    if (engine::Rigidbody* body = car->CarBody())
        body->SetVelocity(body->velocity() * (1 - decreaseSpeedFactor));
    foundCar = true;
    SetOnMud(true);
    Invoke("ResetMud", 2.0f);
}

void Mud::OnTriggerExit(engine::Collider& other) {
    if (!CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    if (PlayerController* car = player.get()) {
        car->maxSpeed = carMaxSpeed;
        car->burnRate = carBurnRate;
    }
    inside_ = false;
    SetOnMud(false);
}

}  // namespace Wrenfold::Brimstack::Objects
