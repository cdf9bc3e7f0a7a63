// Data directory resolution and creation.
#include "engine/services/DataDirectory.h"

#include "engine/core/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace engine {
namespace {

struct DataDirState {
    std::mutex mutex;
    std::filesystem::path override;
    std::filesystem::path lastFailed;
};

DataDirState& State() {
    static DataDirState state;
    return state;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path HomeDirectory() {
    std::string home = Env("HOME");
    if (!home.empty())
        return home;
    // No HOME (a service or a stripped environment): ask the password database.
    struct passwd pw {};
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir) {
        return result->pw_dir;
    }
    return std::filesystem::current_path();
}

std::filesystem::path Resolve(const std::filesystem::path& override) {
    if (!override.empty())
        return override;
    if (std::string dir = Env("BRIMSTACK_DATA_DIR"); !dir.empty())
        return dir;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "brimstack";
    }
    return HomeDirectory() / ".local" / "share" / "brimstack";
}

}  // namespace

std::filesystem::path DataDirectory() {
    DataDirState& s = State();
    std::lock_guard lock(s.mutex);
    std::filesystem::path dir = Resolve(s.override);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        if (s.lastFailed != dir) {
            s.lastFailed = dir;
            Log::Errorf("data directory {} cannot be created ({}); nothing will be saved there", dir.string(),
                        ec ? ec.message() : std::string("not a directory"));
        }
    } else if (s.lastFailed == dir) {
        s.lastFailed.clear();
    }
    return dir;
}

void SetDataDirectory(const std::filesystem::path& path) {
    DataDirState& s = State();
    std::lock_guard lock(s.mutex);
    s.override = path;
}

}  // namespace engine
