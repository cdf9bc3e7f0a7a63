/*
 * Answers a hit by anything under a PlayerController with feedback first and physics second, so a
 * cone without a rigidbody still sounds and vibrates.
 */
#include "game/objects/Cone.h"

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Objects {

void Cone::Describe(engine::Fields& f) {
    f.Field("throwForce", &Cone::throwForce);
}

void Cone::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->GetComponentInParent<PlayerController>())
        return;
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlayRandomSound("car_collide_cone");
    engine::Services::Haptics().Vibrate(100);
    auto* body = GetComponent<engine::Rigidbody>();
    if (!body || collision.contacts.empty())
        return;
    // Points from the cone's origin to the first contact; negated below, it pushes away from the
    // car. A hit 1 m along +x gives a force of throwForce along -x.
    engine::Vec3 away = collision.contacts.front().point - transform()->position();
    // Normalising a near-zero vector would put NaN into the force.
    if (glm::dot(away, away) > 1e-12f)
        body->AddForce(-glm::normalize(away) * throwForce, engine::ForceMode::Force);
}

void Cone::OnPhysicsStep() {
    if (transform()->position().y < static_cast<float>(YKillZone))
        engine::Destroy(gameObject());
}

}  // namespace Wrenfold::Brimstack::Objects
