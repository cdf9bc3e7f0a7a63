/*
 * Copies templates into the scene with an optional timed removal; SpawnSpark builds on Spawn for
 * crashes, and Player looks the car up through the level manager at each call.
 */
#include "game/objects/Effects.h"

#include "engine/physics/Collision.h"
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
    // With zero or less, removing the copy is left to the caller.
    if (lifetime > 0)
        engine::Destroy(copy, lifetime);
    return copy;
}

void SpawnSpark(const engine::Collision& collision, const engine::GameObject* spark) {
    engine::Transform* other = collision.transform();
    if (!other)
        return;
    // Done before the sparks and even when no spark template is given: an object at z = 5 facing
    // +z ends at z = 4.9.
    other->SetPosition(other->position() - other->forward() * kSparkPushBack);
    const engine::Quat turn = glm::inverse(other->rotation());
    for (const engine::ContactPoint& c : collision.contacts)
        Spawn(spark, c.point, turn, kSparkLifetime);
}

PlayerController* Player() {
    Manager::LevelManager* lm = Manager::LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}

}  // namespace Wrenfold::Brimstack::Objects::Effects
