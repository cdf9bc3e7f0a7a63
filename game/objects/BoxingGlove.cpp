/*
 * Runs a punch cycle as a chain in which each step starts the next on completion: wait, shake,
 * move out, move back. OnFrame schedules a cycle only while doingMove is clear, and the end of the
 * return clears it, so one cycle finishes before the next is scheduled. A collision cuts the
 * outward move short, pushes the body that was hit and turns the collider into a trigger for a
 * second.
 */
#include "game/objects/BoxingGlove.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace Wrenfold::Brimstack::Objects {

namespace tw = engine::tween;

namespace {
constexpr float kShakeTime = 0.8f;
constexpr float kShakeStrength = 0.2f;
constexpr float kPushLockout = 1.0f;
}  // namespace

void BoxingGlove::Describe(engine::Fields& f) {
    f.Field("timeBetweenMoves", &BoxingGlove::timeBetweenMoves)
        .Field("radius", &BoxingGlove::radius)
        .Field("movementDuration", &BoxingGlove::movementDuration)
        .Field("direction", &BoxingGlove::direction)
        .Field("moveBackFraction", &BoxingGlove::moveBackFraction)
        .Field("power", &BoxingGlove::power)
        .Field("spring", &BoxingGlove::spring);
}

void BoxingGlove::OnCreate() {
    DefineMethod("StartMoving", [this] { StartMoving(); });
}

void BoxingGlove::OnStart() {
    gloveCollider = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
    firstPos = transform()->position();
    // The offset to the marker is scaled, not normalised: a marker 2 units away with radius 1.5
    // gives a reach of 3. Without a marker the vector stays zero and the glove shakes but goes
    // nowhere.
    if (engine::Transform* d = direction.get())
        directionVector = (d->position() - firstPos) * radius;
    finalPos = firstPos + directionVector;
    if (engine::GameObject* s = spring.get())
        firstScale = s->transform().localScale().y;
    // An absolute Y scale for the spring, not a factor on firstScale: radius 2 gives 0.064.
    springStretch = radius * Coeff;
}

void BoxingGlove::OnFrame() {
    if (doingMove)
        return;
    // Set before the wait, or every frame of it would schedule another punch.
    doingMove = true;
    Invoke("StartMoving", timeBetweenMoves);
}

void BoxingGlove::StartMoving() {
    tw::Shake(*transform(), tw::Channel::Position, kShakeTime, kShakeStrength,
              tw::ShakeOptions{10, 90, true, false})
        .BindTo(this)
        .OnComplete([this] { MoveForward(); });
}

void BoxingGlove::MoveForward() {
    forwardTween = tw::Move(*transform(), finalPos, movementDuration)
                       .SetEase(engine::tween::Ease::Linear)
                       .BindTo(this)
                       .OnComplete([this] { MoveBack(); });
    if (engine::GameObject* s = spring.get()) {
        springTween_ = tw::ScaleAxis(s->transform(), tw::Axis::Y, springStretch, movementDuration)
                           .SetEase(engine::tween::Ease::Linear)
                           .BindTo(s);
    }
}

void BoxingGlove::MoveBack() {
    // With the defaults, 0.3 s out and a fraction of 2 give a 0.6 s return.
    const float back = movementDuration * moveBackFraction;
    tw::Move(*transform(), firstPos, back)
        .SetEase(engine::tween::Ease::Linear)
        .BindTo(this)
        .OnComplete([this] { doingMove = false; });
    if (engine::GameObject* s = spring.get()) {
        // After a hit the stretch may still be running and would fight the return over the same
        // axis.
        springTween_.Kill();
        springTween_ = tw::ScaleAxis(s->transform(), tw::Axis::Y, firstScale, back)
                           .SetEase(engine::tween::Ease::Linear)
                           .BindTo(s);
    }
}

void BoxingGlove::SetSolid(bool solid) {
    if (engine::Collider* c = gloveCollider.get())
        c->SetIsTrigger(!solid);
}

void BoxingGlove::OnCollisionEnter(const engine::Collision& collision) {
    // Only the outward move is cut short; a glove at rest or on its way back keeps its course, so a hit
    // never starts a second punch cycle beside the scheduled one.
    if (forwardTween.IsActive()) {
        forwardTween.Kill(false);
        // doingMove is cleared only when the return finishes, so a punch that was cut short still
        // has to go back before another can be scheduled.
        MoveBack();
    }
    SetSolid(false);
    engine::Rigidbody* body = collision.rigidbody;
    if (!recentlyCollided && body) {
        recentlyCollided = true;
        ++pushes_;
        // A zero vector cannot be normalised, so a glove without a direction applies no force.
        if (!collision.contacts.empty() && glm::dot(directionVector, directionVector) > 0) {
            body->AddForceAtPosition(glm::normalize(directionVector) * power,
                                     collision.contacts.front().point, engine::ForceMode::Force);
        }
    }
    // The glove passes through things meanwhile and is solid again a second later, also after touching
    // something without a body (left a trigger, it would never punch anything again).
    if (solidPending_)
        return;
    solidPending_ = true;
    tw::DelayedCall(kPushLockout, [this] {
        recentlyCollided = false;
        solidPending_ = false;
        SetSolid(true);
    }).BindTo(this);
}

}  // namespace Wrenfold::Brimstack::Objects
