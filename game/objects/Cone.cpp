#include "game/objects/Cone.h"

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/Services.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::Objects {

namespace {
// The knock: a share of the car's speed along the ground, m/s to the side and up, and a tumble (rad/s).
constexpr float kKnockShare = 1.2f;
constexpr float kKnockSideways = 4.0f;
constexpr float kKnockUp = 3.0f;
constexpr float kKnockTumble = 8.0f;
}  // namespace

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
    engine::Vec3 away = collision.contacts.front().point - transform()->position();
    if (glm::dot(away, away) > 1e-12f)
        body->AddForce(-glm::normalize(away) * throwForce, engine::ForceMode::Force);
    // The light cone leaves a heavy car faster than the car and flies off to the side it was hit on,
    // tumbling; from now on it no longer meets the car (it still falls on the road and the ground).
    if (engine::Rigidbody* car = collision.rigidbody) {
        engine::Transform& carAt = *car->transform();
        engine::Vec3 side = carAt.right();
        side.y = 0;
        float which = glm::dot(transform()->position() - carAt.position(), side) >= 0 ? 1.0f : -1.0f;
        engine::Vec3 v = car->velocity();
        v.y = 0;
        body->AddForce(v * kKnockShare + side * (which * kKnockSideways) + engine::Vec3(0, kKnockUp, 0),
                       engine::ForceMode::VelocityChange);
        body->AddTorque(side * kKnockTumble, engine::ForceMode::VelocityChange);
    }
    gameObject()->SetLayer(KnockedLayer);
}

void Cone::OnPhysicsStep() {
    if (transform()->position().y < static_cast<float>(YKillZone))
        engine::Destroy(gameObject());
}

}  // namespace Wrenfold::Brimstack::Objects
