// The best won run of each level, driving beside the player as a translucent car (--ghost): the
// poses of the player's car are kept as a level is played, a win faster than the level's kept one
// replaces it (one file per level in the data folder, next to the settings store), and the kept run
// is played back from the moment the player starts. The ghost is made of the car's meshes only, so it
// takes no part in physics or in the game.
#pragma once

#include "app/RecordedRun.h"

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Wrenfold::Brimstack::Manager {
class LevelManager;
}

namespace brimstack {

class GhostRuns {
  public:
    // Poses are kept every this many seconds of play.
    static constexpr double kPoseSeconds = 0.1;

    // `content` is the running content's version (a ghost kept for other content is not driven).
    GhostRuns(engine::Runtime& rt, std::filesystem::path folder, std::string content);
    void AfterFrame();

    // For tests: the kept run's file of a level, and the live ghost car (null when none).
    std::filesystem::path FileOf(const std::string& level) const;
    engine::GameObject* ghost() const { return ghost_.get(); }
    // How many best runs this session has kept (the web page stores its folder again after each).
    int keptRuns() const { return keptRuns_; }

  private:
    struct Pose {
        float t, x, y, z, yaw;
    };
    void StartLevel(Wrenfold::Brimstack::Manager::LevelManager& lm);
    void Load(const std::string& level);
    void Spawn(Wrenfold::Brimstack::Manager::LevelManager& lm);
    void Drive(double t);
    void Keep(double seconds);

    engine::Runtime& rt_;
    std::filesystem::path folder_;
    std::string content_;
    engine::Ref<Wrenfold::Brimstack::Manager::LevelManager> level_;
    std::string levelName_;
    std::vector<Pose> taken_;  // this run's, room made at the start
    std::vector<Pose> kept_;   // the best run's
    double keptSeconds_ = 0;
    double startedAt_ = -1, wonAt_ = -1, nextPoseAt_ = 0;
    std::size_t cursor_ = 0;
    int keptRuns_ = 0;
    engine::Ref<engine::GameObject> ghost_;
};

}  // namespace brimstack
