// Mud spray on the player car, one per marked wheel: sprays while the car is in mud and keeps a thinner
// tail for 2 s after it leaves; meanwhile the wheel's marks are brown.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/ParticleSystem.h"

namespace VehicleBehaviour::Trails {
class TrailEmitter;
}

namespace Wrenfold::Brimstack::Objects {

class MudScript : public engine::Behaviour {
    BRIM_TYPE(MudScript)
  public:
    engine::Ref<engine::ParticleSystem> mudParticle;
    engine::Ref<VehicleBehaviour::Trails::TrailEmitter> trailEmitter;
    // Emission per second of the tail after leaving, and the rate restored when the spray stops.
    float minRateEm = 100;
    float MaxRateEm = 300;
    // Cleared when the level is lost.
    bool isPlaying = true;

    // Ends the spray and the brown marks.
    void StopParticle();
    // Cancels a pending StopParticle.
    void KillInvoke() { CancelInvoke("StopParticle"); }

    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
