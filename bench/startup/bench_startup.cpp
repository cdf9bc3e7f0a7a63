// Starting a level:
//  - the executable from process start to the end of its first frame of Level_1 (and its exit), as
//    the main thread's CPU to the end of frame 1 (what the executable reports with
//    BRIMSTACK_START_REPORT set), CPU seconds of the whole process (user and system, every thread,
//    exit included) and wall time: `brimstack --headless --scene Level_1 --frames 1`;
//  - the same start inside one process, split into its steps (a fresh runtime, the scene read and
//    built, the first frame) as the main thread's CPU and as wall time, first when nothing is cached
//    yet and then again;
//  - the boot scene's loading screen: every frame timed from the boot scene's first to the level's
//    first, the longest of them reported (the loading screen stalls for that long);
//  - beside them, the built-in driver's run through the menus (`--levels 3`) against the same three
//    levels played one by one (`--scene`), as CPU time per frame of each, and their ratio.
#include "bench/support/GameServices.h"
#include "engine/core/Engine.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/manager/LevelManager.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

using namespace engine;
using benchscene::GameServices;

namespace {

constexpr double kFrame = 1.0 / 60;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

// One run of the executable with a fresh data directory; its CPU and wall seconds and the "frames" of
// its last summary line (the whole run's).
struct Run {
    double cpu = 0, wall = 0;
    double mainThreadMs = -1;  // to the end of frame 1, when the executable reported it
    long frames = 0;
    bool ok = false;
};

Run RunExecutable(std::vector<std::string> extra) {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "brim_bench_startup";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::filesystem::path out = data / "summary.json";
    std::filesystem::path err = data / "stderr.txt";
    std::vector<std::string> args = {BRIM_EXECUTABLE, "--headless", "--data-dir",
                                     data.string(),   "--content",  BRIM_CONTENT_DIR};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&io, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.emplace_back("BRIMSTACK_START_REPORT=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    Run r;
    double t0 = Now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        r.wall = Now() - t0;
        r.cpu = CpuSeconds(usage);
        r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&io);
    {
        std::ifstream report(err);
        const std::string mark = "brimstack: start: ";
        for (std::string line; std::getline(report, line);) {
            if (line.starts_with(mark))
                r.mainThreadMs = std::strtod(line.c_str() + mark.size(), nullptr);
        }
    }
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.starts_with("{"))
            last = line;
    }
    const std::string key = "\"frames\":";
    auto at = last.rfind(key);
    if (at != std::string::npos)
        r.frames = std::strtol(last.c_str() + at + key.size(), nullptr, 10);
    std::filesystem::remove_all(data);
    return r;
}

void BM_StartLevel1Process(benchmark::State& state) {
    double cpu = 0, wall = 0, mainThread = 0;
    int runs = 0;
    for (auto _ : state) {
        Run r = RunExecutable({"--scene", "Level_1", "--frames", "1"});
        if (!r.ok) {
            state.SkipWithError("the executable failed");
            break;
        }
        if (r.mainThreadMs < 0) {
            state.SkipWithError("the executable did not report its start");
            break;
        }
        state.SetIterationTime(r.wall);
        wall += r.wall;
        cpu += r.cpu;
        mainThread += r.mainThreadMs;
        ++runs;
    }
    if (runs > 0) {
        state.counters["main_thread_to_frame1_ms"] = mainThread / runs;
        state.counters["cpu_ms"] = cpu / runs * 1e3;
        state.counters["wall_ms"] = wall / runs * 1e3;
    }
}
BENCHMARK(BM_StartLevel1Process)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LevelsRunAgainstSingleScenes(benchmark::State& state) {
    double levelsCpu = 0, scenesCpu = 0;
    long levelsFrames = 0, scenesFrames = 0;
    for (auto _ : state) {
        Run all = RunExecutable({"--autopilot", "--levels", "3"});
        if (!all.ok) {
            state.SkipWithError("the --levels run failed");
            break;
        }
        levelsCpu += all.cpu;
        levelsFrames += all.frames;
        for (const char* scene : {"Level_1", "Level_2", "Level_3"}) {
            Run one = RunExecutable({"--autopilot", "--scene", scene});
            scenesCpu += one.cpu;
            scenesFrames += one.frames;
        }
        state.SetIterationTime(all.wall);
    }
    if (levelsFrames > 0 && scenesFrames > 0) {
        double levels = levelsCpu / static_cast<double>(levelsFrames);
        double scenes = scenesCpu / static_cast<double>(scenesFrames);
        state.counters["levels_frame_us"] = levels * 1e6;
        state.counters["scenes_frame_us"] = scenes * 1e6;
        state.counters["levels_over_scenes"] = levels / scenes;
    }
}
BENCHMARK(BM_LevelsRunAgainstSingleScenes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One start of Level_1 in this process, by step (milliseconds of the main thread's CPU, and of wall
// time): the scene step is the runtime's own load (its files read ahead on worker threads, the
// scene built and started).
struct StartSteps {
    double runtime = 0, scene = 0, frame = 0;
    double runtimeWall = 0, sceneWall = 0, frameWall = 0;
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

StartSteps StartLevel1() {
    StartSteps s;
    double c0 = ThreadCpuMs(), t0 = Now();
    Runtime rt;
    InstallGameRuntime(rt);
    double c1 = ThreadCpuMs(), t1 = Now();
    if (!rt.LoadScene("Level_1"))
        std::abort();
    double c2 = ThreadCpuMs(), t2 = Now();
    rt.Frame(kFrame);
    double c3 = ThreadCpuMs(), t3 = Now();
    s.runtime = c1 - c0;
    s.scene = c2 - c1;
    s.frame = c3 - c2;
    s.runtimeWall = (t1 - t0) * 1e3;
    s.sceneWall = (t2 - t1) * 1e3;
    s.frameWall = (t3 - t2) * 1e3;
    return s;
}

void BM_StartLevel1InProcess(benchmark::State& state) {
    static GameServices services;
    static StartSteps first = StartLevel1();  // nothing cached in the process yet
    StartSteps sum;
    int runs = 0;
    for (auto _ : state) {
        StartSteps s = StartLevel1();
        sum.runtime += s.runtime;
        sum.scene += s.scene;
        sum.frame += s.frame;
        sum.sceneWall += s.sceneWall;
        ++runs;
    }
    state.counters["first_runtime_ms"] = first.runtime;
    state.counters["first_scene_ms"] = first.scene;
    state.counters["first_scene_wall_ms"] = first.sceneWall;
    state.counters["first_frame_ms"] = first.frame;
    state.counters["runtime_ms"] = sum.runtime / runs;
    state.counters["scene_ms"] = sum.scene / runs;
    state.counters["scene_wall_ms"] = sum.sceneWall / runs;
    state.counters["frame_ms"] = sum.frame / runs;
}
BENCHMARK(BM_StartLevel1InProcess)->Iterations(20)->Unit(benchmark::kMillisecond);

// The boot scene as the windowed game runs it (the level read in the background, frames not waiting
// for it), every frame timed (wall, and the main thread's CPU) until the level's manager exists.
void BM_BootLoadingScreenFrames(benchmark::State& state) {
    static GameServices services;
    double worst = 0, worstCpu = 0, sum = 0, startCpu = 0, worstLoadingCpu = 0;
    long frames = 0;
    for (auto _ : state) {
        Settings::SetInt("LevelListIndex", 0);
        Runtime rt;
        InstallGameRuntime(rt);
        rt.SetBuildList({"Boot", "Level_1"});
        rt.LoadScene("Boot");
        for (int i = 0; i < 100000 && !Wrenfold::Brimstack::Manager::LevelManager::Instance(); ++i) {
            double t0 = Now(), c0 = ThreadCpuMs();
            rt.Frame(kFrame);
            double t = Now() - t0;
            double cpu = ThreadCpuMs() - c0;
            worst = std::max(worst, t);
            worstCpu = std::max(worstCpu, cpu);
            // The frame after which the level's manager exists is the one that started the level.
            if (Wrenfold::Brimstack::Manager::LevelManager::Instance())
                startCpu = std::max(startCpu, cpu);
            else
                worstLoadingCpu = std::max(worstLoadingCpu, cpu);
            sum += t;
            ++frames;
        }
    }
    state.counters["worst_frame_ms"] = worst * 1e3;
    state.counters["worst_frame_cpu_ms"] = worstCpu;  // the main thread's own work, without preemption
    // Of it: the frame that starts the level, and the longest of the others.
    state.counters["start_frame_cpu_ms"] = startCpu;
    state.counters["worst_other_frame_cpu_ms"] = worstLoadingCpu;
    state.counters["mean_frame_ms"] = frames ? sum / frames * 1e3 : 0;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BootLoadingScreenFrames)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
