// The trigger volume the car passes on its way from the final ramp to the score pads: boost flames
// off, exhaust and final confetti on, fog and view distance opened up, the pads shown, and in racing
// levels the player's finishing rank fixed from the AI cars that arrived first.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/ParticleSystem.h"

#include <vector>

namespace Wrenfold::Brimstack::Environment {

class ScorePadActivator : public engine::Behaviour {
    BRIM_TYPE(ScorePadActivator)
  public:
    // The layer the AI race cars' bodies arrive on.
    static constexpr int AIRaceCarLayer = 20;

    // The group holding the score pads.
    engine::Ref<engine::GameObject> scorePad;
    std::vector<engine::Ref<engine::ParticleSystem>> finalConfetti;
    // Set once the player has passed in a racing level; later AI arrivals are not counted.
    bool skipPlayer = false;
    // Cars that have passed (AI cars first, then the player).
    int playerRate = 0;
    std::vector<engine::Ref<engine::GameObject>> playerList;

    void DeactivateBoost();
    void SpawnExhaustConfetti();
    void SpawnConfetti();
    void IncreaseFogDistance();
    void InCreaseRenderDistance();

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    void CountAIArrival(engine::GameObject& object);
    bool Counted(const engine::GameObject& car) const;
};

}  // namespace Wrenfold::Brimstack::Environment
