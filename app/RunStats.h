// What a headless run collected on its way: coins, fuel cans and keys picked up, boost-pad boosts,
// jumps and landings, the highest score pad the car touched, the lowest the fuel fell while playing and
// the game seconds from the start of driving to the final ramp; in a race, the ranks reported, the
// finishing rank, the AI race cars the player passed (and was passed by) on the road, and how far
// along the road each AI race car came. It watches the level's objects and the
// player car's public state after every frame; the summary line reports the counts.
#pragma once

#include "app/RoadModel.h"
#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <string>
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
namespace Wrenfold::Brimstack {
class AIController;
class PlayerController;
}  // namespace Wrenfold::Brimstack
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
    // An AI race car and which side of the player it was on last (1 ahead, -1 behind, 0 unknown).
    struct Racer {
        engine::Ref<Wrenfold::Brimstack::AIController> ai;
        std::string name;
        std::size_t hint = 0;
        float along = 0;
        int side = 0;
    };
    void WatchRace();
    void UpdateRace(const engine::Vec3& player);
    void UpdateFuelAndTime(const Wrenfold::Brimstack::PlayerController& car);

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
    float lowestFuel_ = -1;     // -1 until the car has been driven
    double drivingSince_ = -1;  // game time of the first frame Playing
    double rampAfter_ = -1;     // seconds from then to the final ramp
    bool wasPlaying_ = false;
    RoadModel road_;
    std::size_t playerHint_ = 0;
    std::vector<Racer> racers_;
    int rank_ = 0;
    int rankChanges_ = 0;
    int bestRank_ = 0;
    int worstRank_ = 0;
    int carsPassed_ = 0;
    int passedBy_ = 0;
};

}  // namespace brimstack
