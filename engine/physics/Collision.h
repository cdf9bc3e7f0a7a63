// What a collision callback is told about the other side of a contact. The pointers are valid
// during the callback only; keep Ref<> handles to reach the objects later.
#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vec3 point{0.0f};
    // Points away from the other collider, towards the one receiving the callback.
    Vec3 normal{0.0f, 1.0f, 0.0f};
    // Negative while the shapes overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    // The other side: its collider, its rigid body (null for static colliders) and the collider's object.
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;
    std::vector<ContactPoint> contacts;
    // Velocity of the other side relative to this one at the start of the step (the impact speed).
    Vec3 relativeVelocity{0.0f};

    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<std::size_t>(index)); }
};

}  // namespace engine
