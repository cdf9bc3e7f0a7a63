/*
 * Slows the player car inside a mud patch and undoes that on leaving. Each entry multiplies
 * factors into the car and into this patch's own record, and the exit hands the accumulated
 * products back to the car. foundCar blocks repeated entries until the delayed ResetMud clears it,
 * while inside_ tells whether there is anything to take off.
 */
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
    // The flag is set before the HUD call, which is made on leaving as well as on entering.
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
    // A second slowdown while still inside (another collider, after the 2 s) comes on top of the first;
    // leaving takes both off.
    if (!inside_ || player.get() != car) {
        // A different car has arrived while the record still belongs to the earlier one, so that
        // car gets its factors taken off before the record restarts at 1.
        if (PlayerController* earlier = inside_ ? player.get() : nullptr)
            earlier->LeaveMud(appliedSpeedShare_, appliedBurnFactor_);
        carMaxSpeed = car->maxSpeed;
        carBurnRate = car->burnRate;
        appliedSpeedShare_ = 1;
        appliedBurnFactor_ = 1;
    }
    player = car;
    inside_ = true;
    // The defaults 0.4 and 0.3 give share 0.6 and burn 1.7. A second slowdown inside makes the
    // recorded products 0.36 and 2.89, which is what leaving must take off.
    const float share = 1 - decreaseSpeedFactor;
    const float burn = 1 + decreaseSpeedFactor + increaseBurnFactor;
    car->EnterMud(share, burn);
    appliedSpeedShare_ *= share;
    appliedBurnFactor_ *= burn;
    // The current speed is cut once, from 20 to 12 at the default factor; leaving does not give it
    // back.
    if (engine::Rigidbody* body = car->CarBody())
        body->SetVelocity(body->velocity() * (1 - decreaseSpeedFactor));
    foundCar = true;
    SetOnMud(true);
    Invoke("ResetMud", 2.0f);
}

void Mud::OnTriggerExit(engine::Collider& other) {
    if (!CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    // Every leaving collider of the car comes here; the first takes the slowdown off.
    if (PlayerController* car = player.get(); car && inside_)
        car->LeaveMud(appliedSpeedShare_, appliedBurnFactor_);
    // Back to neutral, so the car's other colliders leaving afterwards take nothing off again.
    appliedSpeedShare_ = 1;
    appliedBurnFactor_ = 1;
    inside_ = false;
    SetOnMud(false);
}

}  // namespace Wrenfold::Brimstack::Objects
