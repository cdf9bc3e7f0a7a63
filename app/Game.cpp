#include "app/Game.h"

#include "app/Autopilot.h"
#include "app/ContentRoot.h"
#include "app/Ghost.h"
#include "app/LevelRun.h"
#include "app/RecordedRun.h"
#include "app/Replay.h"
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
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Manager::LevelManager;

namespace {

// The data directory of a run of the built-in driver given none: made for the run, removed at its end.
std::filesystem::path& ScratchDataDirectory() {
    static std::filesystem::path dir;
    return dir;
}

std::filesystem::path MakeScratchDataDirectory() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    std::string pattern = (base / "brimstack-autopilot-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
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

void PrepareRuntime(Runtime& rt) {
    rt.version = BRIM_VERSION;
    RegisterGameTypes();
    InstallGameRuntime(rt);
    LoadBuildList(rt);
}

// The frames a run lasts: as asked, else `defaultSeconds` of play.
long RunFrames(const Options& o, double defaultSeconds) {
    if (o.frames)
        return *o.frames;
    if (o.seconds)
        return static_cast<long>(*o.seconds / o.dt + 0.5);
    return static_cast<long>(defaultSeconds / o.dt);
}

// Tells the observer of the frame; true when the run should end because the observer is done and the
// run was asked only for its pictures.
bool Observe(FrameObserver* observer, Runtime& rt, bool untilObserverDone) {
    if (!observer)
        return false;
    observer->AfterFrame(rt);
    return untilObserverDone && observer->Done();
}

// From the boot scene through as many levels as asked, the built-in driver working the menus.
int RunLevels(Runtime& rt, const Options& o, FrameObserver* observer, std::unique_ptr<RunRecorder> rec) {
    int levels = o.levels.value_or(1);
    LevelRun run(rt, levels);
    std::unique_ptr<Autopilot> pilot;
    if (o.autopilot)
        pilot = std::make_unique<Autopilot>(rt, true, o.seed.value_or(1));
    std::unique_ptr<GhostRuns> ghost = MakeGhost(rt, o, rec.get());
    long frames = RunFrames(o, o.autopilot ? 450.0 * levels + 30.0 : 120.0);
    bool untilObserverDone = observer && !o.frames && !o.seconds;
    for (long i = 0; (i < frames && !run.Finished()) || untilObserverDone; ++i) {
        rt.Frame(rec ? rec->BeforeFrame(o.dt) : o.dt);
        run.AfterFrame();
        if (ghost)
            ghost->AfterFrame();
        if (rec)
            rec->AfterFrame();
        if (Observe(observer, rt, untilObserverDone))
            break;
    }
    nlohmann::ordered_json s = run.Summary();
    std::printf("%s\n", s.dump().c_str());
    if (rec)
        rec->Finish(s.dump());
    FinishRun();
    if (!run.error().empty()) {
        std::fprintf(stderr, "brimstack: %s\n", run.error().c_str());
        return 1;
    }
    return 0;
}

// With BRIMSTACK_START_REPORT set, the main thread's CPU time from process start to the end of the
// first frame goes to stderr (what bench/startup measures a start by).
void ReportStart() {
    if (!std::getenv("BRIMSTACK_START_REPORT"))
        return;
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::fprintf(stderr, "brimstack: start: %.3f ms of main-thread CPU to the end of frame 1\n",
                 static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) * 1e-6);
}

// One level, as --scene names it, with the built-in driver when asked.
int RunScene(Runtime& rt, const Options& o, FrameObserver* observer, std::unique_ptr<RunRecorder> rec) {
    GameSession session(rt, o.autopilot);
    std::unique_ptr<GhostRuns> ghost = MakeGhost(rt, o, rec.get());
    long frames = RunFrames(o, 120.0);  // two minutes of play
    // Asked only for pictures, the run ends with the last of them.
    bool untilObserverDone = observer && !o.frames && !o.seconds;
    for (long i = 0; i < frames || untilObserverDone; ++i) {
        session.BeforeFrame();
        rt.Frame(rec ? rec->BeforeFrame(o.dt) : o.dt);
        if (i == 0)
            ReportStart();
        session.AfterFrame();
        if (ghost)
            ghost->AfterFrame();
        if (rec)
            rec->AfterFrame();
        if (Observe(observer, rt, untilObserverDone))
            break;
        if (session.Finished() && !untilObserverDone)
            break;
    }
    nlohmann::json s = RunSummary();
    session.AddToSummary(s);
    if (!session.SawLevel())
        std::fprintf(stderr,
                     "brimstack: scene '%s' has no level manager: there was no level to play, and the "
                     "summary has no level figures\n",
                     o.scene.c_str());
    std::printf("%s\n", s.dump().c_str());
    if (rec)
        rec->Finish(s.dump());
    FinishRun();
    return 0;
}

}  // namespace

bool PrepareRun(const Options& o, std::string& error) {
    Log::SetStderrLevel(LogLevel::Warning);
    ContentRoot content = ChooseContentRoot(o.contentDir);
    if (!content.error.empty()) {
        error = content.error;
        return false;
    }
    Resources::SetRoot(content.folder);
    SetApplicationName("brimstack");
    if (!o.dataDir.empty()) {
        SetDataDirectory(o.dataDir);
    } else if (o.autopilot && !std::getenv("BRIMSTACK_DATA_DIR")) {
        // The built-in driver must not play in the player's save: it gets a data directory of its own.
        ScratchDataDirectory() = MakeScratchDataDirectory();
        if (ScratchDataDirectory().empty()) {
            error = "no temporary folder for the built-in driver's progress (give --data-dir DIR)";
            return false;
        }
        SetDataDirectory(ScratchDataDirectory());
    }
    Settings::Install(std::make_unique<SqliteSettingsStore>(DataDirectory() / "settings.db"));
    Services::InstallDesktop();
    if (o.seed)
        Random::InitState(*o.seed);
    return true;
}

void FinishRun() {
    Services::Shutdown();
    std::filesystem::path& scratch = ScratchDataDirectory();
    if (scratch.empty())
        return;
    Settings::Install(nullptr);  // closes the store before its folder goes
    SetDataDirectory({});
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    scratch.clear();
}

// The level catalogue steers every run: when it cannot be read, the run stops with the reason (not
// with a default catalogue and a scene without a name).
std::string LevelCatalogueProblem() {
    const std::string path = "ScriptableObjects/LevelList";
    try {
        Resources::ReadJson(path);
    } catch (const std::exception& e) {
        return std::string("the level list cannot be read: ") + e.what() + " (content folder " +
               Resources::Root().string() + ")";
    }
    if (!Resources::Load<LevelList>(path))
        return "the level list " + path + ".json cannot be loaded (see the error above)";
    return {};
}

bool StartGame(Runtime& rt, const Options& o) {
    PrepareRuntime(rt);
    if (std::string problem = LevelCatalogueProblem(); !problem.empty()) {
        std::fprintf(stderr, "brimstack: %s\n", problem.c_str());
        return false;
    }
    if (o.scene.empty()) {
        // The boot scene: loading screen, then the player's current level under the main menu.
        if (rt.BuildList().empty() || !rt.LoadScene(rt.BuildList().front())) {
            std::fprintf(stderr, "brimstack: the boot scene could not be started\n");
            return false;
        }
        return true;
    }
    // The boot scene would start analytics after its dependency check; a run that starts in a level does it
    // here.
    Services::Analytics().Start();
    if (!rt.LoadScene(o.scene)) {
        std::fprintf(stderr, "brimstack: scene '%s' could not be started\n", o.scene.c_str());
        return false;
    }
    return true;
}

std::unique_ptr<GhostRuns> MakeGhost(Runtime& rt, const Options& o, const RunRecorder* recorder) {
    if (!o.ghost)
        return nullptr;
    return std::make_unique<GhostRuns>(
        rt, DataDirectory(), recorder ? recorder->content() : recorded::ContentVersion(Resources::Root()));
}

std::unique_ptr<RunRecorder> StartRecording(Runtime& rt, const Options& o,
                                            std::unique_ptr<RunRecorder> recorder) {
    if (!recorder)
        return nullptr;
    std::string error;
    if (!recorder->Attach(rt, o.record, error)) {
        std::fprintf(stderr, "brimstack: %s; the run goes on unrecorded\n", error.c_str());
        return nullptr;
    }
    return recorder;
}

int RunHeadless(const Options& o, FrameObserver* observer) {
    if (!o.replay.empty())
        return RunReplay(o);
    if (std::string error; !PrepareRun(o, error)) {
        std::fprintf(stderr, "brimstack: %s\n", error.c_str());
        FinishRun();
        return 1;
    }
    // The level's files and the catalogues its manager reads are parsed on worker threads while the
    // runtime is set up.
    std::shared_ptr<ContentPrefetch> ahead;
    if (!o.scene.empty() && !o.vehicleDemo) {
        std::vector<std::string> files = {"scenes/" + o.scene};
        for (std::string& catalogue : Resources::ListFolder("ScriptableObjects"))
            files.push_back(std::move(catalogue));
        ahead = Resources::Prefetch(files);
    }
    Runtime rt;
    rt.waitForBackgroundLoads = true;  // the fixed frame time makes the run repeatable; so must loading
    if (o.vehicleDemo) {
        PrepareRuntime(rt);
        VehicleDemoOptions demo;
        if (!o.scene.empty())
            demo.scene = o.scene;
        demo.frameSeconds = o.dt;
        nlohmann::json s = RunVehicleDemo(rt, demo);
        std::printf("%s\n", s.dump().c_str());
        FinishRun();
        return s.contains("error") ? 1 : 0;
    }
    // Made before the first scene starts: the recording keeps the settings as they were stored.
    std::unique_ptr<RunRecorder> recorder;
    if (!o.record.empty())
        recorder = std::make_unique<RunRecorder>(o, o.scene.empty() ? "levels" : "scene");
    if (!StartGame(rt, o)) {
        FinishRun();
        return 1;
    }
    ahead.reset();
    recorder = StartRecording(rt, o, std::move(recorder));
    return o.scene.empty() ? RunLevels(rt, o, observer, std::move(recorder))
                           : RunScene(rt, o, observer, std::move(recorder));
}

}  // namespace brimstack
