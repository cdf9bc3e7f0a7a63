// What a game benchmark needs around its runtimes, made once per process (a static of the benchmark):
// a quiet log, an in-memory settings store, recording outside services, the content root and the game's
// types.
#pragma once

#include "engine/core/Engine.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"

#include <memory>

namespace benchscene {

struct GameServices {
    GameServices() {
        engine::Log::SetStderrEnabled(false);
        engine::Settings::Install(std::make_unique<engine::MemorySettingsStore>());
        engine::Services::InstallRecorders();
        engine::Resources::SetRoot(BRIM_CONTENT_DIR);
        RegisterGameTypes();
    }
};

}  // namespace benchscene
