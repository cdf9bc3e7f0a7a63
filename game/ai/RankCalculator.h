// The race ranking of a race level: each frame it compares the player's distance along the route with
// that of every AI race car and reports the player's position to the player car (which raises its
// OnRankChanged for the HUD). AI race cars add themselves when they start.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <vector>

namespace Wrenfold::Brimstack {
class AIController;
class PlayerController;
}  // namespace Wrenfold::Brimstack

class RankCalculator : public engine::Behaviour {
    BRIM_TYPE(RankCalculator)
  public:
    std::vector<engine::Ref<Wrenfold::Brimstack::AIController>> aiControllers;

    // The rank reported last (0 before the first report).
    int Rank() const { return rank_; }

    void OnStart() override;
    void OnFrame() override;
    static void Describe(engine::Fields&) {}

  private:
    int counter = 0;
    engine::Ref<Wrenfold::Brimstack::PlayerController> playerController;
    int rank_ = 0;
};
