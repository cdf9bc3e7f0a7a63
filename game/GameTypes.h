// Glue between the game and whatever runs it (the executable, tests, tools): registering every
// engine and game type content files can name, and installing the runtime modules into a Runtime.
#pragma once

#include "engine/core/Runtime.h"

// Registers every component and asset type of the engine and the game (idempotent).
void RegisterGameTypes();
// Installs physics, tweens, audio, effects, input and UI into rt (once per Runtime).
void InstallGameRuntime(engine::Runtime& rt);
