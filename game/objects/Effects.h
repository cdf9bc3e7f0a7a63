// Effects as the road's set pieces use them: copies of a template placed somewhere and destroyed after
// a few seconds of game time, the contact sparks of a crash, and short-hands for the level's player car.
#pragma once

#include "engine/core/Engine.h"

namespace engine {
struct Collision;
}
namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::Objects::Effects {

// A copy of `effect` at `position` facing `rotation`, destroyed `lifetime` seconds later (never, when
// lifetime is not positive). Null when no template is given.
engine::GameObject* Spawn(const engine::GameObject* effect, const engine::Vec3& position,
                          const engine::Quat& rotation, float lifetime);

// Contact sparks: the other side of the collision (the object of its rigid body, so a car moves with
// all its colliders) is moved 0.1 m backwards along its own forward axis, and a copy of `spark` appears
// at every contact point, turned by the inverse of the other object's rotation, for 3 s.
void SpawnSpark(const engine::Collision& collision, const engine::GameObject* spark);

// The level's player car, or null.
PlayerController* Player();

}  // namespace Wrenfold::Brimstack::Objects::Effects
