#include "game/objects/Stickman.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/manager/CarLayers.h"
#include "game/objects/Coin.h"
#include "game/objects/Effects.h"
#include "game/objects/MachineGunScript.h"
#include "game/sound/SoundManager.h"

#include <array>

namespace Wrenfold::Brimstack::Objects {

using Manager::CarLayers;

namespace {
constexpr float kWalkSpeed = 2.0f;
constexpr float kFling = 3000.0f;  // m/s^2 for one step
constexpr float kLift = 10.0f;
constexpr float kBloodHeight = 2.0f;
constexpr float kBloodLifetime = 2.0f;
constexpr float kScreamChance = 0.2f;  // a uniform value above this screams
}  // namespace

void FlipRagdoll(engine::GameObject& root) {
    root.ForEachComponentInChildren<engine::Rigidbody>(true, [&root](engine::Rigidbody& body) {
        if (body.gameObject() != &root)
            body.SetIsKinematic(!body.isKinematic());
    });
}

void Stickman::Describe(engine::Fields& f) {
    f.Field("movingObject", &Stickman::movingObject)
        .Field("moveTime", &Stickman::moveTime)
        .Field("activated", &Stickman::activated)
        .Field("isCoinMan", &Stickman::isCoinMan)
        .Field("isWoman", &Stickman::isWoman)
        .Field("bloodVFX", &Stickman::bloodVFX)
        .Field("stickmenAudio", &Stickman::stickmenAudio);
}

void Stickman::OnPrepare() {
    // The blood effect's copy is made while the level loads, even for a figure not yet switched on.
    Effects::Reserve(bloodVFX.get(), Effects::kOneAtATime);
}

// A part authored as non-kinematic becomes kinematic here, and the flip in Knock releases it
// again.
void Stickman::OnStart() {
    FlipRagdoll(*gameObject());
}

void Stickman::OnPhysicsStep() {
    if (activated && moveTime > 0) {
        const float dt = engine::Time::DeltaTime();
        engine::Transform& t = *transform();
        t.SetPosition(t.position() - t.forward() * kWalkSpeed * dt);
        moveTime -= dt;
    }
    // Holds on every step once the time is used up, so setting activated again has no effect until
    // moveTime is raised too. The default 6 seconds at speed 2 cover about 12 units.
    if (moveTime <= 0) {
        activated = false;
        if (auto* a = GetComponent<engine::Animator>())
            a->StopPlayback();
    }
}

void Stickman::OnTriggerEnter(engine::Collider& other) {
    // A second Knock would flip the parts back to kinematic and freeze the ragdoll.
    if (triggered)
        return;
    const engine::GameObject& o = *other.gameObject();
    if (CarLayers::IsPlayerCar(o) || CarLayers::IsAIRaceCar(o) || o.layer() == KnockLayer)
        Knock(o);
}

void Stickman::Knock(const engine::GameObject& by) {
    if (auto* gun = GetComponent<Environment::MachineGunScript>())
        gun->Disable();
    triggered = true;
    if (auto* a = GetComponent<engine::Animator>())
        a->SetEnabled(false);
    const engine::Vec3 at = transform()->position();
    if (engine::GameObject* blood = bloodVFX.get())
        Effects::Spawn(blood, {at.x, kBloodHeight, at.z}, blood->transform().rotation(), kBloodLifetime);
    gameObject()->ForEachComponentInChildren<engine::Animator>(true, [this](engine::Animator& a) {
        if (a.gameObject() != gameObject())
            a.SetEnabled(false);
    });
    FlipRagdoll(*gameObject());
    // The second body part below the figure's root (the torso) is flung; walked in place, no list.
    engine::Rigidbody* flung = nullptr;
    int parts = 0;
    gameObject()->ForEachComponentInChildren<engine::Rigidbody>(true, [&](engine::Rigidbody& body) {
        if (body.gameObject() != gameObject() && ++parts == 2)
            flung = &body;
    });
    if (flung) {
        engine::Vec3 n = by.transform().position() - at;
        n = glm::dot(n, n) > 1e-12f ? glm::normalize(n) : engine::Vec3(0.0f);
        flung->AddForce(n * kFling + engine::math::kUp * kLift, engine::ForceMode::Acceleration);
    }
    if (engine::GameObject* mover = movingObject.get()) {
        if (auto* box = mover->GetComponent<engine::BoxCollider>())
            box->SetIsTrigger(false);
    }
    Scream();
    if (isCoinMan)
        HandOverCoins();
}

void Stickman::Scream() {
    // Draws up to 0.2 stay silent, so roughly four knocks in five scream.
    if (engine::Random::Value() <= kScreamChance)
        return;
    auto* sounds = Utilities::Sound::SoundManager::Instance();
    if (!sounds)
        return;
    const std::string_view key = isWoman ? "stickWoman" : "stickMan";
    // The figure's own source is preferred; without one, the sound library plays the variant on
    // its source.
    if (engine::AudioSource* source = stickmenAudio.get()) {
        source->SetClip(sounds->GetRandomAudio(key));
        source->Play();
    } else {
        sounds->PlayRandomSound(key);
    }
}

void Stickman::HandOverCoins() {
    // Each coin is collected at once, and only once: a collected coin is gone, so there is nothing for a
    // second, later collection to do.
    // Listed first (a collected coin is destroyed, at once outside a frame), in room on the stack for
    // a figure's handful of coins.
    std::array<Coin*, 16> few{};
    std::size_t n = 0;
    bool more = false;
    gameObject()->ForEachComponentInChildren<Coin>(true, [&](Coin& coin) {
        if (n < few.size())
            few[n++] = &coin;
        else
            more = true;
    });
    if (more) {
        for (Coin* coin : gameObject()->GetComponentsInChildren<Coin>(true))
            coin->Collect();
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        few[i]->Collect();
}

}  // namespace Wrenfold::Brimstack::Objects
