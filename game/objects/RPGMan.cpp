/*
 * Fires a rocket at a road marker and applies the blast where the marker stands. Activate shows
 * the marker and calls Fire; the end of the rocket's tween calls Explode, which shows the effect
 * and starts a short routine that hits the player car and then the AI cars. The marker's position
 * drives the flight, the effect and the hits, so the marker must outlive the rocket.
 */
#include "game/objects/RPGMan.h"

#include "engine/fx/Animator.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "game/objects/Effects.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/PlayerController.h"

#include <algorithm>

namespace Wrenfold::Brimstack::Objects {

namespace {
void Play(std::string_view key) {
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound(key, 0);
}
}  // namespace

void RPGMan::Describe(engine::Fields& f) {
    f.Field("animator", &RPGMan::animator)
        .Field("rpgBullet", &RPGMan::rpgBullet)
        .Field("aimTransform", &RPGMan::aimTransform)
        .Field("bulletTimeToReachTarget", &RPGMan::bulletTimeToReachTarget)
        .Field("explosionEffectPrefab", &RPGMan::explosionEffectPrefab)
        .Field("explosionRange", &RPGMan::explosionRange)
        .Field("explosionForce", &RPGMan::explosionForce)
        .Field("aiLayer", &RPGMan::aiLayer);
}

void RPGMan::OnPrepare() {
    // The explosion's copy is made while the level loads, even for a gunman not yet switched on.
    Effects::Reserve(explosionEffectPrefab.get(), Effects::kOneAtATime);
}

void RPGMan::Activate(bool active) {
    if (!active && state == State::Aiming)
        return;
    state = State::Aiming;
    if (engine::Transform* aim = aimTransform.get())
        aim->gameObject()->SetActive(true);
    if (engine::Animator* a = animator.get())
        a->SetTrigger("Fire");
    Fire();
}

void RPGMan::Fire() {
    engine::GameObject* rocket = rpgBullet.get();
    engine::Transform* aim = aimTransform.get();
    if (!rocket || !aim)
        return;  // already exploded (or nothing to aim at)
    engine::Transform& r = rocket->transform();
    // Detached from its parent, so that moving the gunman no longer carries the rocket along.
    r.SetParent(nullptr, true);
    r.LookAt(aim->position());
    // The flight lasts a fixed time whatever the distance: at the default 8 s, a marker 40 m away
    // means 5 m/s.
    engine::tween::Move(r, aim->position(), bulletTimeToReachTarget)
        .SetEase(engine::tween::Ease::Linear)
        .BindTo(rocket)
        .OnComplete([self = engine::Ref<RPGMan>(this)] {
            if (self)
                self->Explode();
        });
    Play("rpg_fire");
}

void RPGMan::Explode() {
    // Once the rocket is destroyed, a later Fire finds none and returns, which limits the figure
    // to one shot.
    if (engine::GameObject* rocket = rpgBullet.get())
        engine::Destroy(rocket);
    engine::Transform* aim = aimTransform.get();
    if (!aim)
        return;
    ++blasts_;
    Effects::Spawn(
        explosionEffectPrefab.get(), aim->position(),
        explosionEffectPrefab ? explosionEffectPrefab->transform().rotation() : engine::math::Identity(), 0);
    // The marker is only switched off, not destroyed, because HitAfterBlast still reads its
    // position.
    aim->gameObject()->SetActive(false);
    Play("explosion");
    StartRoutine(HitAfterBlast());
}

engine::Routine RPGMan::HitAfterBlast() {
    co_await engine::Wait::Seconds(0.1f);
    // Fetched again after the pause, since the marker may have been destroyed meanwhile. Cars are
    // measured where they are now, not where they were at the explosion.
    engine::Transform* aim = aimTransform.get();
    if (!aim)
        co_return;
    const engine::Vec3 at = aim->position();
    HitPlayer(at);
    HitAICars(at);
}

void RPGMan::HitPlayer(const engine::Vec3& at) {
    PlayerController* car = Effects::Player();
    // Measured to the car's own position, not its colliders; a car at exactly explosionRange is
    // still hit.
    if (!car || glm::distance(car->transform()->position(), at) > explosionRange)
        return;
    ++playerHits_;
    car->Explode();
    if (engine::Rigidbody* body = car->CarBody()) {
        const float force = static_cast<float>(explosionForce);
        // The force radius is twice the hit range, 6 m for the default 3, so a car at the edge of
        // the range is well inside it.
        body->AddExplosionForce(force, at, 2 * explosionRange, force, engine::ForceMode::Acceleration);
    }
}

void RPGMan::HitAICars(const engine::Vec3& at) {
    const float force = static_cast<float>(explosionForce);
    std::vector<engine::Rigidbody*> hit;
    for (engine::Collider* c : engine::Physics::OverlapSphere(at, explosionRange, aiLayer)) {
        engine::Rigidbody* body = c->gameObject()->GetComponentInParent<engine::Rigidbody>();
        // A car with several colliders in the sphere shows up once for each, so bodies already
        // pushed are skipped. Three colliders on one body give one push, not three.
        if (!body || std::find(hit.begin(), hit.end(), body) != hit.end())
            continue;
        hit.push_back(body);
        body->AddExplosionForce(force, at, 2 * explosionRange, force, engine::ForceMode::Acceleration);
    }
}

}  // namespace Wrenfold::Brimstack::Objects
