// Boot and run of the game for the executable: content, types, stored progress, the first scene.
#pragma once

#include "app/Options.h"

#include <nlohmann/json.hpp>

namespace brimstack {

// Runs the game headless as the options say and prints the summary line; returns the exit status.
int RunHeadless(const Options& options);

}  // namespace brimstack
