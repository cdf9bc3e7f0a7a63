/*
 * Runs a train in a straight line to EndPoint with a tween and turns a hit on the player car into
 * a timed respawn. Activate shows the rail and starts the run, while a collision moves the level
 * to Over and schedules CallRespawn, which returns it to Playing. The collided flag spans that
 * delay, so further contacts in between are ignored.
 */
#include "game/ai/MovingTrain.h"

#include "engine/physics/Collision.h"
#include "engine/services/Services.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Effects.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

using Wrenfold::Brimstack::Manager::LevelManager;

void MovingTrain::Describe(engine::Fields& f) {
    f.Field("rail", &MovingTrain::rail)
        .Field("speed", &MovingTrain::speed)
        .Field("spark", &MovingTrain::spark)
        .Field("EndPoint", &MovingTrain::EndPoint);
}

void MovingTrain::OnPrepare() {
    // A hit's sparks are copied while the level loads, before the train is switched on.
    Wrenfold::Brimstack::Objects::Effects::Reserve(spark.get(),
                                                   Wrenfold::Brimstack::Objects::Effects::kContactSparks);
}

void MovingTrain::OnCreate() {
    // Invoke in OnCollisionEnter finds the method by this string, so the two names must stay
    // identical.
    DefineMethod("CallRespawn", [this] { CallRespawn(); });
}

void MovingTrain::Activate(bool active) {
    if (!active)
        return;
    if (engine::GameObject* r = rail.get())
        r->SetActive(true);
    SpawnTrain();
}

void MovingTrain::SpawnTrain() {
    engine::Transform* end = EndPoint.get();
    if (!end)
        return;
    // A second start runs again from wherever the train is.
    run_.Kill();
    // The duration follows from the distance: at the default speed of 20, a point 100 units away
    // is reached in 5 s.
    run_ = engine::tween::Move(*transform(), end->position(), engine::tween::AtSpeed(speed))
               .SetEase(engine::tween::Ease::Linear)
               .BindTo(this);
}

void MovingTrain::OnCollisionEnter(const engine::Collision& collision) {
    if (collided || !collision.gameObject ||
        !Wrenfold::Brimstack::Manager::CarLayers::IsPlayerCar(*collision.gameObject))
        return;
    LevelManager* lm = LevelManager::Instance();
    if (!lm)
        return;
    // Set only once a level manager is found, because without one no respawn is scheduled to clear
    // it.
    collided = true;
    ++hits_;
    lm->SetCurrentState(LevelManager::State::Over);
    if (auto* car = lm->PlayerController(); car && car->WheelVehicle())
        car->WheelVehicle()->SetThrottle(0);
    Invoke("CallRespawn", RespawnDelay);
    if (auto* sounds = Wrenfold::Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("car_crash", 0);
    engine::Services::Haptics().Vibrate(500);
    Wrenfold::Brimstack::Objects::Effects::SpawnSpark(collision, spark.get());
}

void MovingTrain::CallRespawn() {
    LevelManager* lm = LevelManager::Instance();
    if (lm) {
        lm->RespawnPlayer(true);
        if (auto* car = lm->PlayerController(); car && car->WheelVehicle())
            car->WheelVehicle()->SetIsPlayer(true);
        lm->SetCurrentState(LevelManager::State::Playing);
    }
    // Cleared even if the level manager has gone, so that a later hit can count again.
    collided = false;
}
