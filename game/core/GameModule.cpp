/*
 * Hands out the current runtime's game module, creating it on first request, and runs registered
 * installers at most once in each runtime. The installer list is shared by the whole process,
 * while each module remembers which of them it has run.
 */
#include "game/core/GameModule.h"

#include <algorithm>

namespace Wrenfold::Brimstack::Core {

GameModule::~GameModule() {
    // Newest first, as the engine's modules go.
    while (!records_.empty())
        records_.pop_back();
}

namespace {

std::vector<void (*)(GameModule&)>& Installers() {
    // A local static is built on first use, so installers can register during static
    // initialisation in any order.
    static std::vector<void (*)(GameModule&)> installers;
    return installers;
}

}  // namespace

void AddGameInstaller(void (*install)(GameModule& game)) {
    auto& all = Installers();
    if (std::find(all.begin(), all.end(), install) == all.end())
        all.push_back(install);
}

GameModule& InstallGame(engine::Runtime& rt) {
    GameModule& game = rt.InstallModule<GameModule>();
    // By index: an installer may register another.
    for (std::size_t i = 0; i < Installers().size(); ++i) {
        auto* install = Installers()[i];
        if (std::find(game.installed_.begin(), game.installed_.end(), install) != game.installed_.end())
            continue;
        // Recorded before the call, so an installer that itself reaches InstallGame for this
        // runtime is not started again.
        game.installed_.push_back(install);
        install(game);
    }
    return game;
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
