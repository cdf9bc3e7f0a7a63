// A spring-mounted glove beside the road: at a fixed interval it shivers, shoots out along a set
// direction and springs back, knocking what it hits along that direction (at most once a second).
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/tween/Tween.h"

namespace engine {
class Collider;
}

namespace Wrenfold::Brimstack::Objects {

class BoxingGlove : public engine::Behaviour {
    BRIM_TYPE(BoxingGlove)
  public:
    static constexpr float Coeff = 0.032f;

    engine::Ref<engine::Collider> gloveCollider;
    engine::Vec3 directionVector{0.0f};
    bool doingMove = false;
    bool recentlyCollided = false;
    engine::Vec3 firstPos{0.0f};
    engine::Vec3 finalPos{0.0f};
    float firstScale = 1;
    float springStretch = 0;
    engine::tween::Tween forwardTween;
    // Scene data.
    float timeBetweenMoves = 2;
    float radius = 1;
    float movementDuration = 0.3f;
    engine::Ref<engine::Transform> direction;
    float moveBackFraction = 2;
    float power = 1000;
    engine::Ref<engine::GameObject> spring;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields& f);

    // Things pushed so far (read by the run summary).
    int Pushes() const { return pushes_; }

  private:
    void StartMoving();
    void MoveForward();
    void MoveBack();
    void SetSolid(bool solid);

    engine::tween::Tween springTween_;
    bool solidPending_ = false;
    int pushes_ = 0;
};

}  // namespace Wrenfold::Brimstack::Objects
