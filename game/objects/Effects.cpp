/*
 * Hands out effect copies from one pool per template, kept in state shared by the spawners of the
 * active scene. Spawners reserve first, then Spawn takes from the matching pool, or instantiates
 * when the template was not reserved. Each lookup goes through Pools(), which empties the set on a
 * scene change, so reservations do not carry over. SpawnSpark builds on Spawn and also moves the
 * car.
 */
#include "game/objects/Effects.h"

#include "engine/core/ObjectPool.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameModule.h"
#include "game/manager/LevelManager.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Wrenfold::Brimstack::Objects::Effects {

namespace {
constexpr float kSparkLifetime = 3.0f;
constexpr float kSparkPushBack = 0.1f;

// The effect pools of the scene being played; dropped when another scene is active (the copies
// went with theirs).
struct EffectPools {
    struct Entry {
        const engine::GameObject* effect;
        int reserved;
        std::unique_ptr<engine::ObjectPool> pool;
    };
    const engine::Scene* scene = nullptr;
    std::vector<Entry> pools;
};

EffectPools& Pools() {
    EffectPools& p = Core::GameState<EffectPools>();
    const engine::Scene* active = &engine::Runtime::Current().ActiveScene();
    // Checked on every access, so the first call after a scene change drops the old pools before
    // anything can be taken from them.
    if (p.scene != active) {
        p.pools.clear();
        p.scene = active;
    }
    return p;
}

EffectPools::Entry* Find(EffectPools& p, const engine::GameObject* effect) {
    for (auto& e : p.pools) {
        // Templates match by address, so two identical templates get separate pools.
        if (e.effect == effect)
            return &e;
    }
    return nullptr;
}
}  // namespace

void Reserve(const engine::GameObject* effect, int copies) {
    if (!effect || copies <= 0)
        return;
    EffectPools& p = Pools();
    EffectPools::Entry* e = Find(p, effect);
    if (!e) {
        p.pools.push_back({effect, 0, std::make_unique<engine::ObjectPool>(*effect, 0)});
        // Valid only until the next push_back, which may move the entries.
        e = &p.pools.back();
    }
    // Requests add up until the cap: six objects asking for 4 each reach 24, and a seventh changes
    // nothing. The pool is given the running total, not the increase.
    e->reserved = std::min(kMostCopies, e->reserved + copies);
    e->pool->Reserve(e->reserved);
}

engine::GameObject* Spawn(const engine::GameObject* effect, const engine::Vec3& position,
                          const engine::Quat& rotation, float lifetime, engine::Transform* parent,
                          bool realTime) {
    if (!effect)
        return nullptr;
    if (EffectPools::Entry* e = Find(Pools(), effect))
        return e->pool->Take(position, rotation, parent, lifetime, realTime);
    engine::GameObject* copy = parent ? engine::Instantiate(*effect, position, rotation, parent)
                                      : engine::Instantiate(*effect, position, rotation);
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

const engine::ObjectPool* PoolOf(const engine::GameObject* effect) {
    EffectPools::Entry* e = Find(Pools(), effect);
    return e ? e->pool.get() : nullptr;
}

PlayerController* Player() {
    Manager::LevelManager* lm = Manager::LevelManager::Instance();
    // Callers must allow for null: the level manager or its car may not exist yet.
    return lm ? lm->PlayerController() : nullptr;
}

}  // namespace Wrenfold::Brimstack::Objects::Effects
