// What a headless run collected on its way: coins, fuel cans and keys picked up, boost-pad boosts,
// jumps and landings, and the highest score pad the car touched. It watches the level's objects and the
// player car's public state after every frame; the summary line reports the counts.
#pragma once

#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace engine {
class GameObject;
}
namespace Wrenfold::Brimstack::Manager {
class LevelManager;
}
namespace Wrenfold::Brimstack::Environment {
class ScorePad;
}
class BoostPad;

namespace brimstack {

class RunStats {
  public:
    // Starts watching a level (again from zero when it is another one).
    void Watch(Wrenfold::Brimstack::Manager::LevelManager& level);
    void Update();
    void AddToSummary(nlohmann::json& summary) const;

  private:
    struct Pickups {
        std::vector<engine::Ref<engine::GameObject>> objects;
        int total = 0;
        int Collected() const;
    };
    template <class T>
    static void Gather(Pickups& into);

    engine::Ref<Wrenfold::Brimstack::Manager::LevelManager> level_;
    Pickups coins_, cans_, keys_;
    std::vector<engine::Ref<BoostPad>> pads_;
    std::vector<bool> padLocked_;
    std::vector<engine::Ref<Wrenfold::Brimstack::Environment::ScorePad>> scorePads_;
    int boosts_ = 0;
    int jumps_ = 0;
    int landings_ = 0;
    int scorePad_ = 0;
    bool inFlight_ = false;
    bool fellToSea_ = false;
};

}  // namespace brimstack
