/*
 * Runs a gun that tracks the player car and fires tweened bullets at it. Copies of the bullet are
 * made at start; the physics step paces the shots, first handing out those copies and later
 * reusing landed bullets, and both paths end in SendBullet. When a bullet's flight completes, it
 * is switched off and pushed onto the pool, which is what lets firing go on. Turning needs
 * switchedOn_, while firing needs isActive as well.
 */
#include "game/objects/MachineGunScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/Animator.h"
#include "engine/fx/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/tween/Tween.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Effects.h"
#include "game/objects/Projectile.h"
#include "game/objects/Stickman.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Environment {

using Manager::CarLayers;
using Manager::LevelManager;

void MachineGunScript::Describe(engine::Fields& f) {
    f.Field("bulletPrefab", &MachineGunScript::bulletPrefab)
        .Field("shootTransform", &MachineGunScript::shootTransform)
        .Field("bulletSpeed", &MachineGunScript::bulletSpeed)
        .Field("fireRate", &MachineGunScript::fireRate)
        .Field("akPolice", &MachineGunScript::akPolice)
        .Field("accuricity", &MachineGunScript::accuricity)
        .Field("neverActive", &MachineGunScript::neverActive);
}

void MachineGunScript::OnCreate() {
    // Gives DeActivate the name under which OnCollisionEnter schedules it with Invoke; the two
    // strings must match.
    DefineMethod("DeActivate", [this] { DeActivate(); });
}

void MachineGunScript::OnPrepare() {
    // The bullets' explosions (one a bullet that lands, each 3 s) are copied while the level loads.
    if (engine::GameObject* prefab = bulletPrefab.get()) {
        if (auto* projectile = prefab->GetComponent<Projectile>())
            Objects::Effects::Reserve(projectile->explosionVFX.get(), Objects::Effects::kMostCopies);
    }
}

void MachineGunScript::OnStart() {
    bullets.clear();
    // Room for every bullet the gun makes, so that a landed one rejoins the pool without allocating.
    bullets.reserve(static_cast<std::size_t>(MaxNewBullets) + 1);
    trails_.clear();
    made_.clear();
    nextMade_ = 0;
    if (engine::GameObject* prefab = bulletPrefab.get()) {
        // 20 + 1 = 21 copies, one for each counter value from 0 to 20 that OnPhysicsStep lets
        // through to Shoot.
        const auto count = static_cast<std::size_t>(MaxNewBullets) + 1;
        made_.reserve(count);
        trails_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            engine::GameObject* bullet = engine::InstantiateInactive(*prefab);
            made_.emplace_back(bullet);
            bullet->ForEachComponentInChildren<engine::TrailRenderer>(
                true, [&](engine::TrailRenderer& trail) {
                    // Each trail is stored with its bullet, because Reshoot looks up trails by
                    // bullet.
                    trails_.push_back({bullet, engine::Ref<engine::TrailRenderer>(&trail)});
                });
        }
    }
    shootSound = engine::Ref<engine::AudioSource>(GetComponent<engine::AudioSource>());
    if (PlayerController* car = Objects::Effects::Player())
        playerTransform = engine::Ref<engine::Transform>(car->transform());
    if (LevelManager* lm = LevelManager::Instance()) {
        // Keeps the aim on a replaced car. A null car clears the target, and then OnFrame stops
        // turning the gun and SendBullet sends nothing.
        lm->OnPlayerInitialized.Subscribe(*this, [this](PlayerController* car) {
            playerTransform = engine::Ref<engine::Transform>(car ? car->transform() : nullptr);
        });
        lm->OnPlayerWin.Subscribe(*this, [this] { Disable(); });
    }
}

void MachineGunScript::OnFrame() {
    if (!switchedOn_)
        return;
    if (engine::Transform* target = playerTransform.get())
        transform()->LookAt(target->position());
}

void MachineGunScript::OnPhysicsStep() {
    if (!switchedOn_ || !isActive)
        return;
    // The wait runs down only in the last branch, so the step that fires does not count. With
    // fireRate 0.5 and steps of 0.25 s, two steps bring it to 0 and the third fires, 0.75 s after
    // the last shot. While the pool is empty the wait keeps falling below zero, so the next bullet
    // to land is sent again on the first step that finds it. An inactive gun returns earlier and
    // keeps its remaining wait.
    if (counter <= MaxNewBullets && fireRateTime <= 0) {
        fireRateTime = fireRate;
        Shoot();
    } else if (counter > MaxNewBullets && !bullets.empty() && fireRateTime <= 0) {
        fireRateTime = fireRate;
        Reshoot();
    } else {
        fireRateTime -= engine::Time::DeltaTime();
    }
}

void MachineGunScript::Shoot() {
    // Counted before the checks, so the move from new bullets to pooled ones depends on attempts,
    // not on bullets made.
    counter += 1;
    engine::GameObject* prefab = bulletPrefab.get();
    engine::Transform* muzzle = shootTransform.get();
    if (!prefab || !muzzle)
        return;
    // Falls back to a fresh copy when the prepared ones are used up or the next one no longer
    // exists.
    engine::GameObject* bullet = nextMade_ < made_.size() ? made_[nextMade_].get() : nullptr;
    if (bullet) {
        // Placed, then switched on: created, enabled and started there, as a fresh copy would be.
        ++nextMade_;
        bullet->transform().SetPositionAndRotation(muzzle->position(), engine::math::Identity());
        // Takes the prefab's own active flag, so a prefab saved inactive gives an inactive bullet
        // here too.
        bullet->SetActive(prefab->activeSelf());
    } else {
        bullet = engine::Instantiate(*prefab, muzzle->position(), engine::math::Identity());
        bullet->ForEachComponentInChildren<engine::TrailRenderer>(true, [&](engine::TrailRenderer& trail) {
            // A bullet made during play must be listed as well, or Reshoot would not find its
            // trail to clear.
            trails_.push_back({bullet, engine::Ref<engine::TrailRenderer>(&trail)});
        });
    }
    // About half of the new bullets play the sound; Reshoot plays it for each bullet it sends.
    if (engine::Random::Value() > 0.5f) {
        if (auto* s = shootSound.get())
            s->Play();
    }
    SendBullet(*bullet);
}

void MachineGunScript::Reshoot() {
    // Taken from the back, so the bullet that landed last flies first and the removal shifts no
    // other entries.
    engine::GameObject* bullet = bullets.back().get();
    bullets.pop_back();
    engine::Transform* muzzle = shootTransform.get();
    if (!bullet || !muzzle)
        return;  // a pooled bullet that was destroyed meanwhile is dropped
    // Moved while still inactive, then cleared, then switched on. Without the clearing, the trail
    // could draw a streak from the old landing point to the muzzle.
    bullet->transform().SetPosition(muzzle->position());
    for (BulletTrail& t : trails_) {
        // The stored bullet pointer is only compared, never followed, so an entry may outlive its
        // bullet.
        if (t.bullet == bullet) {
            if (engine::TrailRenderer* trail = t.trail.get())
                trail->Clear();
        }
    }
    bullet->SetActive(true);
    if (auto* s = shootSound.get())
        s->Play();
    SendBullet(*bullet);
}

void MachineGunScript::SendBullet(engine::GameObject& bullet) {
    engine::Transform* target = playerTransform.get();
    if (!target)
        return;
    ++shots_;
    // One random value serves all three axes, so the aim point shifts along a single diagonal.
    // With accuricity 0.5 and r = 0.3, a car at (10, 0, 5) gives (10.3, 0.3, 5.3). The bullet
    // still faces the car's exact position.
    const float r = engine::Random::Range(-accuricity, accuricity);
    const engine::Vec3 to = target->position() + engine::Vec3(r, r, r);
    bullet.transform().LookAt(target->position());
    // The end point is fixed at launch, so a car that keeps moving can leave the bullet's path.
    engine::tween::Move(bullet.transform(), to, engine::tween::AtSpeed(bulletSpeed))
        .SetEase(engine::tween::Ease::Linear)
        .BindTo(bullet)
        .OnComplete(
            [self = engine::Ref<MachineGunScript>(this), b = engine::Ref<engine::GameObject>(&bullet)] {
                // Gun and bullet are both held by Ref because either may be gone when the flight
                // ends. Without the gun, the bullet is just switched off.
                if (!b)
                    return;
                b->SetActive(false);
                if (self)
                    self->bullets.push_back(b);
            });
}

void MachineGunScript::Activate(bool active) {
    if (!active || neverActive) {
        DeActivate();
        return;
    }
    // A dead figure's gun ignores the call and leaves both flags as they were.
    if (auto* figure = GetComponent<Objects::Stickman>(); figure && figure->IsDead())
        return;
    isActive = true;
    if (auto* a = GetComponent<engine::Animator>()) {
        a->SetEnabled(true);
        switchedOn_ = true;
        if (auto* s = shootSound.get())
            s->Play();
    }
}

void MachineGunScript::DeActivate() {
    isActive = false;
    switchedOn_ = false;
    if (auto* s = shootSound.get())
        s->Stop();
}

void MachineGunScript::Disable() {
    // isActive keeps its value, but the frame and physics steps both test switchedOn_ first, so
    // turning and firing stop. Bullets in flight still land and join the pool.
    switchedOn_ = false;
}

void MachineGunScript::OnTriggerEnter(engine::Collider& other) {
    if (!CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    // The volume works two ways: an akPolice gun fires while the car is inside, and any other gun
    // falls silent once the car reaches it.
    if (akPolice)
        Activate(true);
    else
        DeActivate();
}

void MachineGunScript::OnTriggerExit(engine::Collider& other) {
    if (akPolice && CarLayers::IsPlayerCar(*other.gameObject()))
        Activate(false);
}

void MachineGunScript::OnCollisionEnter(const engine::Collision& collision) {
    // A gun hit by the car can go on firing for another 1.5 s.
    if (collision.gameObject && CarLayers::IsPlayerCar(*collision.gameObject))
        Invoke("DeActivate", 1.5f);
}

}  // namespace Wrenfold::Brimstack::Environment
