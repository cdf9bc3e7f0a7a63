// Glue between the game and whatever runs it (the executable, tests, tools): registering every
// engine and game type content files can name, installing the runtime modules into a Runtime, and
// reading the player's car for run summaries.
#pragma once

#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

// Registers every component and asset type of the engine and the game (idempotent).
void RegisterGameTypes();
// Installs physics, tweens, input, audio and effects into rt (once per Runtime).
void InstallGameRuntime(engine::Runtime& rt);
// Adds the player car's figures (drift score, fuel, speed) to a run summary.
void AppendGameSummary(nlohmann::json& summary);
// The player car's Speed, or 0 when there is none.
float PlayerSpeed();
