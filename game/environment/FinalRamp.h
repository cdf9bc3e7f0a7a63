// The trigger volume at the end of a level's road. The player car entering it completes the level:
// boost and exhaust stop and the level manager moves to Over. In the ordinary finale the car leaves
// the ramp under its own momentum towards the score pads, braked along the ramp's heading, with the chase
// camera holding on tighter; in the plane finale (police levels) it is lifted off physics, carried along the
// plane's waypoints into the plane, which flies off with it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/Material.h"
#include "engine/fx/Renderer.h"

#include <vector>

namespace engine {
class Rigidbody;
}

namespace Wrenfold::Brimstack::Environment {

struct FinalRampProbe;  // test access to the private state

class FinalRamp : public engine::Behaviour {
    BRIM_TYPE(FinalRamp)
  public:
    // True when the plane finale runs (the level's policeLevel flag).
    bool desertLevel = false;
    engine::Ref<engine::Renderer> rampMesh;
    // The plane with its "Plane Waypoints".
    engine::Ref<engine::GameObject> planePrefab;
    engine::Ref<engine::Texture> seaRampTexture;
    engine::Ref<engine::Texture> desertRampTexture;
    engine::Ref<engine::Texture> forestRampTexture;

    void OnStart() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

    // The finale's steps, in the order they are used.
    void ChangeRampTexture();
    void StopBoostParticles();
    void StopGasParticles();
    void CalculateDirection();
    void CalculateRatio();
    void MovePlane(const engine::Vec3& position, float time, bool isLast);
    void MoveToPlane();
    void DisableAI(engine::GameObject& aiCar);
    void ChangeParent();
    // The speed the brake takes off in one step of dt seconds from a car moving at `speed` along the
    // ramp: never more than the speed above the brake's floor, never negative.
    static float BrakeStep(float speed, float rate, float dt);

  private:
    friend struct FinalRampProbe;

    void CreatePlane();

    engine::Ref<engine::GameObject> plane;
    std::vector<engine::Vec3> pathPositions;
    // The brake's rate: the share of the speed above its floor taken away each second (0: no brake).
    float ratio = 0;
    bool reducingVel = false;
    engine::Ref<engine::Rigidbody> playerRigidbody;
    // The ramp's heading on the ground plane (unit length), the one direction the brake acts along.
    engine::Vec3 direction{0.0f};
    bool isPathCompleted = false;
};

}  // namespace Wrenfold::Brimstack::Environment
