// Effects as the road's set pieces use them: copies of a template placed somewhere and destroyed after
// a few seconds of game time, the contact sparks of a crash, and short-hands for the level's player car.
// Copies come from pools (engine::ObjectPool) filled while the level loads: each object that shows an
// effect reserves its copies when it is created, so showing one in play allocates nothing.
#pragma once

#include "engine/core/Engine.h"

namespace engine {
struct Collision;
class ObjectPool;
}  // namespace engine
namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::Objects::Effects {

// How many copies of an effect one object may have out at once, by how it shows them.
inline constexpr int kOneAtATime = 1;
inline constexpr int kContactSparks = 4;  // a crash's contact points
// No pool holds more than this many copies of one effect: past it a pool grows only if play needs it.
inline constexpr int kMostCopies = 24;

// Adds `copies` copies of `effect` to its pool in the active scene (made now, up to kMostCopies).
// Called from a spawner's OnCreate, so the copies are made while the level loads.
void Reserve(const engine::GameObject* effect, int copies);

// A copy of `effect` at `position` facing `rotation` (under parent, when given), destroyed `lifetime`
// seconds later (never, when lifetime is not positive; realTime: seconds of real time). Null when no
// template is given. From the effect's pool where there is one, else instantiated.
engine::GameObject* Spawn(const engine::GameObject* effect, const engine::Vec3& position,
                          const engine::Quat& rotation, float lifetime, engine::Transform* parent = nullptr,
                          bool realTime = false);

// Contact sparks: the other side of the collision (the object of its rigid body, so a car moves with
// all its colliders) is moved 0.1 m backwards along its own forward axis, and a copy of `spark` appears
// at every contact point, turned by the inverse of the other object's rotation, for 3 s.
void SpawnSpark(const engine::Collision& collision, const engine::GameObject* spark);

// The pool of `effect` in the active scene, or null (for tests and benchmarks).
const engine::ObjectPool* PoolOf(const engine::GameObject* effect);

// The level's player car, or null.
PlayerController* Player();

}  // namespace Wrenfold::Brimstack::Objects::Effects
