// The trigger on one bonus cube: the car (layer 3) cuts it into two coloured halves, the upper one jumps
// up and particles burst; then its column is cut in every row of its group.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace engine {
class ParticleSystem;
}

namespace Wrenfold::Brimstack::Environment {

class CubeSlicer : public engine::Behaviour {
    BRIM_TYPE(CubeSlicer)
  public:
    static constexpr int CarLayer = 3;

    int soundId = 0;
    engine::Color color = engine::Color::White();
    engine::Ref<engine::ParticleSystem> particleSystem;

    void SliceCube();
    void PLaySound();
    static void AddForceToUpSlice(engine::GameObject& upper);
    void ChangeCubeColor(engine::GameObject& upper, engine::GameObject& lower);
    void PlayParticle();
    // Takes the room a cut needs (called by the manager as the level starts).
    void PrepareSlice();

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Environment
