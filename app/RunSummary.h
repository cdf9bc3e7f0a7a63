// The summary a headless run ends with: the level, its final state, the coin score, the player car's
// drift score and fuel, game seconds and frames. The session adds its own figures (state history,
// route progress, top speed, respawns).
#pragma once

#include "game/manager/LevelManager.h"

#include <nlohmann/json.hpp>

namespace brimstack {

// The summary of the running game.
nlohmann::json RunSummary();
// A level state as the summary writes it ("Idle", "Playing"...).
const char* StateName(Wrenfold::Brimstack::Manager::LevelManager::State state);
// The player car's Speed, or 0 when there is none.
float PlayerSpeed();
// Seconds as a summary writes them: to the millisecond (a frame's time summed over thousands of frames
// is not exact past that).
double SummarySeconds(double seconds);

}  // namespace brimstack
