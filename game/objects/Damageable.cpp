/*
 * Runs a damage countdown driven by player-car contacts. Each accepted contact closes the collided
 * latch, stores where it hit and takes one point of health, and the value before the hit picks the
 * stage. The last stage also schedules the repair and calls the push, which reads the stored
 * point, so the point must be saved before the damage is taken.
 */
#include "game/objects/Damageable.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/core/IAIController.h"
#include "game/manager/CarLayers.h"
#include "game/objects/Effects.h"

namespace Project::Codes::Scripts::Core {

using Wrenfold::Brimstack::Manager::CarLayers;
namespace Effects = Wrenfold::Brimstack::Objects::Effects;

namespace {
constexpr float kRepairDelay = 3.5f;
constexpr float kExplosionLifetime = 3.0f;
constexpr float kLift = 500.0f;  // m/s^2, whatever the mass
constexpr float kSpin = 150.0f;  // N, at the point of the hit
}  // namespace

void Damageable::Describe(engine::Fields& f) {
    f.Field("smokeEffect", &Damageable::smokeEffect)
        .Field("fireEffect", &Damageable::fireEffect)
        .Field("explosionEffect", &Damageable::explosionEffect)
        .Field("explosionSound", &Damageable::explosionSound)
        .Field("health", &Damageable::health)
        .Field("timeBetweenCollision", &Damageable::timeBetweenCollision);
}

void Damageable::OnCollisionEnter(const engine::Collision& collision) {
    if (collided || !collision.gameObject || !CarLayers::IsPlayerCar(*collision.gameObject))
        return;
    collided = true;
    ++hits_;
    if (!collision.contacts.empty())
        collisionPoint = collision.contacts.front().point;
    TakeDamage();
    engine::tween::DelayedCall(timeBetweenCollision, [this] { collided = false; }).BindTo(this);
}

void Damageable::TakeDamage() {
    // The old value picks the stage: from 3, the first hit leaves 2 and starts the smoke, the
    // second leaves 1, the third leaves 0 and explodes. A scene value above 3 shows nothing until
    // it has counted down to 3.
    const int before = health--;
    switch (before) {
        case 3:
            if (auto* smoke = smokeEffect.get())
                smoke->Play();
            break;
        case 2:
            // Second stage: the smoke gives way to fire.
            if (auto* smoke = smokeEffect.get())
                smoke->Stop();
            if (auto* fire = fireEffect.get())
                fire->Play();
            break;
        case 1:
            engine::tween::DelayedCall(kRepairDelay, [this] {
                health = 3;
                if (auto* fire = fireEffect.get())
                    fire->Stop();
            }).BindTo(this);
            Effects::Spawn(explosionEffect.get(), transform()->position(), engine::math::Identity(),
                           kExplosionLifetime);
            if (auto* sound = explosionSound.get())
                sound->Play();
            ExplosionPush();
            break;
        // Hits after the explosion go below zero: two of them leave -2, and the repair still sets
        // 3 rather than adding to it.
        default:
            break;  // counts down until the repair
    }
}

void Damageable::ExplosionPush() {
    if (auto* ai = GetComponent<Wrenfold::Brimstack::IAIController>())
        ai->DisableDriverTemporarily(3);
    auto* body = GetComponent<engine::Rigidbody>();
    if (!body)
        return;
    // Acceleration ignores mass, while the spin below is a plain force, so its effect shrinks as
    // the body gets heavier.
    body->AddForce(engine::math::kUp * kLift, engine::ForceMode::Acceleration);
    body->AddForceAtPosition(transform()->up() * kSpin, collisionPoint, engine::ForceMode::Force);
}

}  // namespace Project::Codes::Scripts::Core
