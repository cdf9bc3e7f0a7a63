#include "app/Game.h"

#include "app/Session.h"

#include "engine/core/Engine.h"
#include "engine/services/DataDirectory.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/services/SqliteSettingsStore.h"
#include "game/GameTypes.h"
#include "game/levels/LevelList.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/VehicleDemo.h"

#include <cstdio>
#include <filesystem>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Manager::LevelManager;

namespace {

const char* StateName(LevelManager::State s) {
    switch (s) {
        case LevelManager::State::Idle:
            return "Idle";
        case LevelManager::State::Over:
            return "Over";
        case LevelManager::State::Playing:
            return "Playing";
        case LevelManager::State::Stopped:
            return "Stopped";
        case LevelManager::State::OutOfFuel:
            return "OutOfFuel";
        case LevelManager::State::OnScorePad:
            return "OnScorePad";
        case LevelManager::State::Lose:
            return "Lose";
    }
    return "?";
}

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

}  // namespace

nlohmann::json Summary() {
    Runtime& rt = Runtime::Current();
    nlohmann::json s;
    s["level"] = rt.ActiveScene().name();
    LevelManager* lm = LevelManager::Instance();
    s["state"] = lm ? nlohmann::json(StateName(lm->currentState)) : nlohmann::json(nullptr);
    s["coinScore"] = lm ? lm->Score() : 0;
    AppendGameSummary(s);
    s["gameSeconds"] = rt.clock().frameTime;
    s["frames"] = rt.clock().frameCount;
    return s;
}

void PrepareRun(const Options& o) {
    Log::SetStderrLevel(LogLevel::Warning);
    if (!o.contentDir.empty()) {
        Resources::SetRoot(o.contentDir);
    } else if (!std::getenv("BRIMSTACK_CONTENT")) {
        Resources::SetRoot(BRIM_CONTENT_DIR);
    }
    if (!o.dataDir.empty())
        SetDataDirectory(o.dataDir);
    Settings::Install(std::make_unique<SqliteSettingsStore>(DataDirectory() / "settings.db"));
    Services::InstallDesktop();
    // The boot scene would start analytics after its dependency check; a run that starts in a level does it
    // here.
    Services::Analytics().Start();
    if (o.seed)
        Random::InitState(*o.seed);
}

namespace {
void PrepareRuntime(Runtime& rt) {
    rt.version = BRIM_VERSION;
    RegisterGameTypes();
    InstallGameRuntime(rt);
    LoadBuildList(rt);
}
}  // namespace

bool StartGame(Runtime& rt, const Options& o) {
    PrepareRuntime(rt);
    std::string scene = o.scene;
    if (scene.empty()) {
        LevelList* list = LevelList::Instance();
        int index = list->Index();
        if (list->LevelsCount() > 0)
            scene = list->GetLevelName(list->SetIndex(index));
    }
    if (scene.empty() || !rt.LoadScene(scene)) {
        std::fprintf(stderr, "brimstack: scene '%s' could not be started\n", scene.c_str());
        return false;
    }
    return true;
}

int RunHeadless(const Options& o, FrameObserver* observer) {
    PrepareRun(o);
    Runtime rt;
    if (o.vehicleDemo) {
        PrepareRuntime(rt);
        VehicleBehaviour::VehicleDemoOptions demo;
        if (!o.scene.empty())
            demo.scene = o.scene;
        demo.frameSeconds = o.dt;
        nlohmann::json s = VehicleBehaviour::RunVehicleDemo(rt, demo);
        std::printf("%s\n", s.dump().c_str());
        Services::Shutdown();
        return s.contains("error") ? 1 : 0;
    }
    if (!StartGame(rt, o))
        return 1;
    GameSession session(rt, o.autopilot);
    long frames = o.frames ? *o.frames : 0;
    if (o.seconds)
        frames = static_cast<long>(*o.seconds / o.dt + 0.5);
    if (!o.frames && !o.seconds)
        frames = static_cast<long>(120.0 / o.dt);  // two minutes of play
    // Asked only for pictures, the run ends with the last of them.
    bool untilObserverDone = observer && !o.frames && !o.seconds;
    for (long i = 0; i < frames || untilObserverDone; ++i) {
        session.BeforeFrame();
        rt.Frame(o.dt);
        session.AfterFrame();
        if (observer) {
            observer->AfterFrame(rt);
            if (observer->Done() && untilObserverDone)
                break;
        }
        if (session.Finished() && !untilObserverDone)
            break;
    }
    nlohmann::json s = Summary();
    session.AddToSummary(s);
    std::printf("%s\n", s.dump().c_str());
    Services::Shutdown();
    return 0;
}

}  // namespace brimstack
