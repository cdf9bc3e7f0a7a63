#include "game/core/GameModule.h"

namespace Wrenfold::Brimstack::Core {

GameModule::~GameModule() {
    // Newest first, as the engine's modules go.
    while (!records_.empty())
        records_.pop_back();
}

GameModule& InstallGame(engine::Runtime& rt) {
    return rt.InstallModule<GameModule>();
}

GameModule& CurrentGame() {
    engine::Runtime* rt = engine::Runtime::TryCurrent();
    if (!rt)
        engine::ThrowModuleError(GameModule::kName, true);
    if (GameModule* game = rt->FindModule<GameModule>())
        return *game;
    return InstallGame(*rt);
}

}  // namespace Wrenfold::Brimstack::Core
