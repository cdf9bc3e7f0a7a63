// Data directory resolution and creation.
#include "engine/services/DataDirectory.h"

#include "engine/core/Log.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine {
namespace {

// Works out where the application stores its data and makes sure that folder exists. The two
// setters only record a name or an override in one mutex-guarded state; DataDirectory resolves the
// path afresh from that state and the environment on each call, so a change takes effect at the
// next call but not for paths already handed out. Either the name or the override has to be set
// before the first call. The state also remembers the last path that failed, to keep the log from
// repeating itself.
struct DataDirState {
    std::mutex mutex;
    std::string applicationName;
    std::filesystem::path override;
    std::filesystem::path lastFailed;
};

DataDirState& State() {
    static DataDirState state;
    return state;
}

// Unset and empty variables both come back as an empty string, so callers treat them alike.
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
    // getpwuid_r also returns 0 when the user has no entry, leaving result null, so both are
    // tested.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir) {
        // pw_dir points into the local buffer; converting it to the returned path copies the text
        // before the buffer goes away.
        return result->pw_dir;
    }
    return std::filesystem::current_path();
}

// With separators and a leading dot refused, a name such as "../x" or ".." cannot lead out of the
// parent folder.
bool PlainName(std::string_view name) {
    if (name.empty() || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// Characters that cannot stand in a variable name become underscores: "my-game.2" gives
// MY_GAME_2_DATA_DIR. Names differing only in punctuation therefore share one variable.
std::string EnvironmentVariable(const std::string& name) {
    std::string var;
    for (char c : name)
        var += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
    return var + "_DATA_DIR";
}

std::filesystem::path Resolve(const DataDirState& s) {
    // Tested before the name, so an override works even when the application has not named itself.
    if (!s.override.empty())
        return s.override;
    if (s.applicationName.empty())
        throw std::logic_error("DataDirectory: the application has not named itself (SetApplicationName)");
    if (std::string dir = Env(EnvironmentVariable(s.applicationName).c_str()); !dir.empty())
        return dir;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / s.applicationName;
    }
    return HomeDirectory() / ".local" / "share" / s.applicationName;
}

}  // namespace

std::filesystem::path DataDirectory() {
    DataDirState& s = State();
    std::lock_guard lock(s.mutex);
    std::filesystem::path dir = Resolve(s);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        // Only the latest failing path is remembered: repeated calls for it log once, but failures
        // alternating between two paths log each time.
        if (s.lastFailed != dir) {
            s.lastFailed = dir;
            Log::Errorf("data directory {} cannot be created ({}); nothing will be saved there", dir.string(),
                        ec ? ec.message() : std::string("not a directory"));
        }
    } else if (s.lastFailed == dir) {
        // Forgetting the failure after a success lets a later failure of the same path be logged
        // again.
        s.lastFailed.clear();
    }
    return dir;
}

void SetApplicationName(std::string_view name) {
    if (!PlainName(name))
        throw std::invalid_argument("SetApplicationName: '" + std::string(name) +
                                    "' is not a plain folder name");
    DataDirState& s = State();
    std::lock_guard lock(s.mutex);
    s.applicationName = std::string(name);
}

void SetDataDirectory(const std::filesystem::path& path) {
    DataDirState& s = State();
    std::lock_guard lock(s.mutex);
    s.override = path;
}

}  // namespace engine
