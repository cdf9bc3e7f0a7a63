// One headless play session: watches the level state frame by frame (for the summary's state
// history), runs the built-in driver when asked, and says when the run is over.
#pragma once

#include "app/RunStats.h"
#include "app/SetPieceStats.h"

#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimstack {

class Autopilot;

class GameSession {
  public:
    // With workMenus the built-in driver also works the result menus (the windowed game: a player
    // watching it would otherwise be left on the win menu with the input held); a headless run of one
    // scene leaves them, and ends.
    GameSession(engine::Runtime& rt, bool autopilot, bool workMenus = false, unsigned long long seed = 1);
    ~GameSession();

    void BeforeFrame();
    void AfterFrame();
    // The level reached a final state (lost, or won and at rest) and a few seconds have passed.
    bool Finished() const;
    // A level manager was there in some frame (a scene without one has no level to play).
    bool SawLevel() const { return subscribed_; }
    void AddToSummary(nlohmann::json& summary) const;
    // What the summary says of the built-in driver (a replay of its run says it drove).
    void ReportAutopilot(bool drove) { reportAutopilot_ = drove; }

  private:
    engine::Runtime& rt_;
    std::unique_ptr<Autopilot> autopilot_;
    std::vector<std::string> states_;
    double finishedAt_ = -1;
    float topSpeed_ = 0;
    int respawns_ = 0;
    float progress_ = 0;
    bool subscribed_ = false;
    std::optional<bool> reportAutopilot_;
    RunStats stats_;
    SetPieceStats setPieces_;
};

}  // namespace brimstack
