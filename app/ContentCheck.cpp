// --check-content: the content checker from the command line, on a store in memory so that the
// player's progress is never touched.
#include "app/ContentRoot.h"
#include "app/Game.h"
#include "engine/core/Engine.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/checks/LevelChecker.h"

#include <cstdio>

namespace brimstack {

int RunContentCheck(const Options& o) {
    using Wrenfold::Brimstack::LevelSystem::LevelChecker;
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    ContentRoot content = ChooseContentRoot(o.contentDir);
    if (!content.error.empty()) {
        std::fprintf(stderr, "brimstack: %s\n", content.error.c_str());
        return 1;
    }
    engine::Resources::SetRoot(content.folder);
    engine::Settings::Install(std::make_unique<engine::MemorySettingsStore>());
    RegisterGameTypes();
    engine::Runtime rt;
    InstallGameRuntime(rt);
    std::vector<std::string> problems;
    if (o.checkFiles.empty()) {
        problems = LevelChecker::CheckCatalogue();
    } else {
        // The scene files are checked against the catalogues: those must be sound first.
        problems = LevelChecker::CheckCatalogueAssets();
        for (const std::string& file : o.checkFiles)
            for (std::string& p : LevelChecker::CheckSceneFile(file))
                problems.push_back(std::move(p));
    }
    for (const std::string& p : problems)
        std::printf("%s\n", p.c_str());
    std::printf("content check: %zu problem%s\n", problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}

}  // namespace brimstack
