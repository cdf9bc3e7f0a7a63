/*
 * Gives the player car's touch its haptic pulse and schedules the end of the lockout; nothing here
 * sets isBoosting.
 */
#include "game/objects/Boost.h"

#include "engine/physics/Collider.h"
#include "engine/services/Services.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Envorment {

void Boost::Describe(engine::Fields& f) {
    f.Field("boost", &Boost::boost).Field("vibrationTimeMilliSecond", &Boost::vibrationTimeMilliSecond);
}

void Boost::OnCreate() {
    DefineMethod("ResetBoosting", [this] { ResetBoosting(); });
}

void Boost::OnTriggerEnter(engine::Collider& other) {
    if (!Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    engine::Services::Haptics().Vibrate(vibrationTimeMilliSecond);
    // Tested before a derived class sets the flag, so touches during the lockout schedule no
    // second reset.
    if (!isBoosting)
        Invoke("ResetBoosting", 1.0f);
}

}  // namespace Wrenfold::Brimstack::Envorment
