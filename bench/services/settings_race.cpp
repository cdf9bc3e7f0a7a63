// Stress test of the settings store's first open: each round, several processes open the same new
// store at once (a pipe starts them together), each writes one value and checks that it got the file
// (not a memory fallback, nothing moved aside, nothing logged). Counts the failures over many rounds and
// tallies what the failing openers logged, so a step that refuses a lock at once shows up by name.
//
// Run it pinned to two cores with other work on them, the way a loaded phone or CI machine runs:
//   taskset -c 0,1 build/ci/bench/services/settings_race --rounds 1000 --burn 4
// Options: --rounds N (200), --openers K (6), --burn B (0: busy processes sharing the cores),
// --dir D (a new folder under the temporary directory). Exit status 0 when every round passed.
#include "engine/core/Log.h"
#include "engine/services/SqliteSettingsStore.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    int rounds = 200;
    int openers = 6;
    int burn = 0;
    fs::path dir;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc)
            return false;
        std::string v = argv[++i];
        if (a == "--rounds") {
            o.rounds = std::atoi(v.c_str());
        } else if (a == "--openers") {
            o.openers = std::atoi(v.c_str());
        } else if (a == "--burn") {
            o.burn = std::atoi(v.c_str());
        } else if (a == "--dir") {
            o.dir = v;
        } else {
            return false;
        }
    }
    return o.rounds > 0 && o.openers > 0 && o.burn >= 0;
}

// One opener: its exit status says whether it got the store; what it logged goes up the pipe.
[[noreturn]] void Opener(const fs::path& file, int index, int go, int report) {
    char c;
    if (read(go, &c, 1) != 0)  // returns 0 when the parent closes its end
        _exit(3);
    engine::Log::SetStderrEnabled(false);
    std::string logged;
    bool clean = true;
    {
        engine::LogCapture log;
        engine::SqliteSettingsStore store(file);
        store.SetInt("opener" + std::to_string(index), index + 1);
        for (const auto& line : log.Lines()) {
            if (line.level == engine::LogLevel::Info)
                continue;
            clean = false;
            // The path differs each round: keep what follows it.
            std::string text = line.text;
            if (auto at = text.find(file.string()); at != std::string::npos)
                text.replace(at, file.string().size(), "<store>");
            logged += text + "\n";
        }
        clean = clean && store.IsPersistent() && store.MovedAsidePath().empty();
    }
    if (!logged.empty() && write(report, logged.data(), logged.size()) < 0)
        _exit(4);
    _exit(clean ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: settings_race [--rounds N] [--openers K] [--burn B] [--dir D]\n");
        return 2;
    }
    if (o.dir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "brim-race-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 2;
        }
        o.dir = pattern;
    }
    std::vector<pid_t> burners;
    for (int i = 0; i < o.burn; ++i) {
        pid_t p = fork();
        if (p == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        burners.push_back(p);
    }

    int failedRounds = 0, failedOpeners = 0, lostValues = 0;
    std::map<std::string, int> messages;
    auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < o.rounds; ++round) {
        const fs::path folder = o.dir / ("round" + std::to_string(round));
        fs::create_directories(folder);
        const fs::path file = folder / "settings.db";
        int go[2], report[2];
        if (pipe(go) != 0 || pipe(report) != 0) {
            std::perror("pipe");
            return 2;
        }
        std::vector<pid_t> children;
        for (int i = 0; i < o.openers; ++i) {
            pid_t child = fork();
            if (child == 0) {
                close(go[1]);
                close(report[0]);
                Opener(file, i, go[0], report[1]);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(report[1]);
        close(go[1]);  // all start now
        std::string logged;
        char buffer[4096];
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
            logged.append(buffer, static_cast<size_t>(n));
        close(report[0]);
        int failed = 0;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (size_t at = 0; at < logged.size();) {
            size_t end = logged.find('\n', at);
            ++messages[logged.substr(at, end - at)];
            at = end + 1;
        }
        int lost = 0;
        {
            engine::Log::SetStderrEnabled(false);
            engine::SqliteSettingsStore store(file);
            for (int i = 0; i < o.openers; ++i)
                lost += store.GetInt("opener" + std::to_string(i)) != i + 1;
            engine::Log::SetStderrEnabled(true);
        }
        if (failed || lost) {
            ++failedRounds;
            failedOpeners += failed;
            lostValues += lost;
            std::printf("round %d: %d opener(s) failed, %d value(s) missing\n", round, failed, lost);
        }
        fs::remove_all(folder);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (pid_t p : burners)
        kill(p, SIGKILL);
    for (pid_t p : burners)
        waitpid(p, nullptr, 0);
    fs::remove_all(o.dir);

    std::printf(
        "%d rounds of %d openers (%d busy processes) in %.1f s: %d failed round(s), %d failed "
        "opener(s), %d missing value(s)\n",
        o.rounds, o.openers, o.burn, seconds, failedRounds, failedOpeners, lostValues);
    for (const auto& [text, count] : messages)
        std::printf("  %5d x %s\n", count, text.c_str());
    return failedRounds == 0 ? 0 : 1;
}
