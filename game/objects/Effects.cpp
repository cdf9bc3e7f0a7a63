#include "game/objects/Effects.h"

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/manager/LevelManager.h"

namespace Wrenfold::Brimstack::Objects::Effects {

namespace {
constexpr float kSparkLifetime = 3.0f;
constexpr float kSparkPushBack = 0.1f;
}  // namespace

engine::GameObject* Spawn(const engine::GameObject* effect, const engine::Vec3& position,
                          const engine::Quat& rotation, float lifetime) {
    if (!effect)
        return nullptr;
    engine::GameObject* copy = engine::Instantiate(*effect, position, rotation);
    if (lifetime > 0)
        engine::Destroy(copy, lifetime);
    return copy;
}

void SpawnSpark(const engine::Collision& collision, const engine::GameObject* spark) {
    engine::Transform* other = collision.transform();
    if (!other)
        return;
    // The car is knocked back as a whole: the object of its rigid body, which carries the touching
    // collider with it. Static scenery and kinematic bodies are never moved.
    engine::Rigidbody* body = collision.rigidbody;
    if (body && !body->isKinematic()) {
        engine::Transform& car = *body->transform();
        car.SetPosition(car.position() - car.forward() * kSparkPushBack);
    }
    const engine::Quat turn = glm::inverse(other->rotation());
    for (const engine::ContactPoint& c : collision.contacts)
        Spawn(spark, c.point, turn, kSparkLifetime);
}

PlayerController* Player() {
    Manager::LevelManager* lm = Manager::LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}

}  // namespace Wrenfold::Brimstack::Objects::Effects
