/*
 * Plays sparks and a sound when the player car hits a rail, and steers the car along the rail
 * while it stays in the trigger. The steering needs the car's controller, held in one per-runtime
 * reference shared by the rails. It is filled at start, by the level's announcement of a player,
 * or by the touch handlers when they find it empty.
 */
#include "game/objects/GuardRails.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Effects.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack {

using Manager::CarLayers;

namespace {
constexpr float kSlideSpeed = 1.5f;  // m/s along the rail
constexpr float kTurnRate = -45.0f;  // degrees per second per unit of the rail's x scale
constexpr float kSparkLifetime = 3.0f;
}  // namespace

void GuardRails::Describe(engine::Fields& f) {
    f.Field("sparkles", &GuardRails::sparkles);
}

void GuardRails::SetPlayer(PlayerController* car) {
    perRuntime().player = engine::Ref<PlayerController>(car);
}

void GuardRails::OnCreate() {
    Objects::Effects::Reserve(sparkles.get(), Objects::Effects::kContactSparks);
}

void GuardRails::OnStart() {
    // The car may exist already or appear later, so the current one is taken and later ones are
    // subscribed to.
    SetPlayer(Objects::Effects::Player());
    if (auto* lm = Manager::LevelManager::Instance())
        lm->OnPlayerInitialized.Subscribe(*this, [](PlayerController* car) { SetPlayer(car); });
}

void GuardRails::OnCollisionEnter(const engine::Collision& collision) {
    if (isSpawn || !collision.gameObject || !CarLayers::IsPlayerCar(*collision.gameObject))
        return;
    if (!perRuntime().player)
        SetPlayer(Objects::Effects::Player());
    // Without a template the sound is skipped as well, and isSpawn stays clear.
    if (!sparkles)
        return;
    isSpawn = true;
    const engine::Quat turn = glm::inverse(collision.gameObject->transform().rotation());
    for (const engine::ContactPoint& c : collision.contacts)
        Objects::Effects::Spawn(sparkles.get(), c.point, turn, kSparkLifetime);
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlayRandomSound("car_collide");
}

void GuardRails::OnTriggerEnter(engine::Collider&) {
    if (!perRuntime().player)
        SetPlayer(Objects::Effects::Player());
}

void GuardRails::OnTriggerStay(engine::Collider& other) {
    if (!CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    // The touching collider leads to the car here, so this works without a level manager.
    if (!perRuntime().player)
        SetPlayer(other.gameObject()->GetComponentInParent<PlayerController>());
    PlayerController* car = perRuntime().player.get();
    if (!car)
        return;
    const float dt = engine::Time::DeltaTime();
    engine::Transform& t = *car->transform();
    // Moves by time, not per call: a 0.02 s step slides the car 0.03 m, and a rail with x scale 2
    // turns it by -1.8 degrees.
    t.SetPosition(t.position() + transform()->forward() * kSlideSpeed * dt);
    t.Rotate(engine::math::kUp, transform()->localScale().x * kTurnRate * dt, engine::Space::Self);
    car->DisableDriftAnimation(0.25f);
}

}  // namespace Wrenfold::Brimstack
