#include "app/Game.h"

#include "app/Autopilot.h"
#include "app/LevelRun.h"
#include "app/RunSummary.h"
#include "app/Session.h"
#include "app/VehicleDemo.h"

#include "engine/core/Engine.h"
#include "engine/services/DataDirectory.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/services/SqliteSettingsStore.h"
#include "game/GameTypes.h"
#include "game/levels/LevelList.h"
#include "game/manager/LevelManager.h"

#include <cstdio>
#include <filesystem>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Manager::LevelManager;

namespace {

void LoadBuildList(Runtime& rt) {
    try {
        nlohmann::json doc = Resources::ReadJson("scenes/BuildList");
        std::vector<std::string> names;
        for (const auto& n : doc.at("scenes"))
            names.push_back(n.get<std::string>());
        rt.SetBuildList(std::move(names));
    } catch (const std::exception& e) {
        Log::Warningf("No scene build list: {}", e.what());
    }
}

// From the boot scene through as many levels as asked, the built-in driver working the menus.
int RunLevels(Runtime& rt, const Options& o) {
    if (rt.BuildList().empty() || !rt.LoadScene(rt.BuildList().front())) {
        std::fprintf(stderr, "brimstack: the boot scene could not be started\n");
        Services::Shutdown();
        return 1;
    }
    int levels = o.levels.value_or(1);
    LevelRun run(rt, levels);
    std::unique_ptr<Autopilot> pilot;
    if (o.autopilot)
        pilot = std::make_unique<Autopilot>(rt, true, o.seed.value_or(1));
    long frames = static_cast<long>((o.autopilot ? 450.0 * levels + 30.0 : 120.0) / o.dt);
    if (o.frames)
        frames = *o.frames;
    if (o.seconds)
        frames = static_cast<long>(*o.seconds / o.dt + 0.5);
    for (long i = 0; i < frames && !run.Finished(); ++i) {
        rt.Frame(o.dt);
        run.AfterFrame();
    }
    nlohmann::ordered_json s = run.Summary();
    std::printf("%s\n", s.dump().c_str());
    Services::Shutdown();
    if (!run.error().empty()) {
        std::fprintf(stderr, "brimstack: %s\n", run.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunHeadless(const Options& o) {
    Log::SetStderrLevel(LogLevel::Warning);
    if (!o.contentDir.empty()) {
        Resources::SetRoot(o.contentDir);
    } else if (const char* env = std::getenv("BRIMSTACK_CONTENT")) {
        Resources::SetRoot(env);
    } else {
        Resources::SetRoot(BRIM_CONTENT_DIR);
    }
    SetApplicationName("brimstack");
    if (!o.dataDir.empty())
        SetDataDirectory(o.dataDir);
    Settings::Install(std::make_unique<SqliteSettingsStore>(DataDirectory() / "settings.db"));
    Services::InstallDesktop();
    if (o.seed)
        Random::InitState(*o.seed);

    Runtime rt;
    rt.version = BRIM_VERSION;
    RegisterGameTypes();
    InstallGameRuntime(rt);
    LoadBuildList(rt);

    if (o.vehicleDemo) {
        VehicleDemoOptions demo;
        if (!o.scene.empty())
            demo.scene = o.scene;
        demo.frameSeconds = o.dt;
        nlohmann::json s = RunVehicleDemo(rt, demo);
        std::printf("%s\n", s.dump().c_str());
        Services::Shutdown();
        return s.contains("error") ? 1 : 0;
    }

    if (o.scene.empty())
        return RunLevels(rt, o);
    // The boot scene would start analytics after its dependency check; a run that starts in a level does it
    // here.
    Services::Analytics().Start();
    const std::string& scene = o.scene;
    if (!rt.LoadScene(scene)) {
        std::fprintf(stderr, "brimstack: scene '%s' could not be started\n", scene.c_str());
        Services::Shutdown();
        return 1;
    }
    GameSession session(rt, o.autopilot);
    long frames = o.frames ? *o.frames : 0;
    if (o.seconds)
        frames = static_cast<long>(*o.seconds / o.dt + 0.5);
    if (!o.frames && !o.seconds)
        frames = static_cast<long>(120.0 / o.dt);  // two minutes of play
    for (long i = 0; i < frames; ++i) {
        session.BeforeFrame();
        rt.Frame(o.dt);
        session.AfterFrame();
        if (session.Finished())
            break;
    }
    nlohmann::json s = RunSummary();
    session.AddToSummary(s);
    std::printf("%s\n", s.dump().c_str());
    Services::Shutdown();
    return 0;
}

}  // namespace brimstack
