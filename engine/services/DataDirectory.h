// Where the application keeps what it stores between runs (settings store, service logs).
// The application names itself first (SetApplicationName("mygame")); then the resolution order is:
// SetDataDirectory override, $MYGAME_DATA_DIR, $XDG_DATA_HOME/mygame, ~/.local/share/mygame.
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// Names the application's folder and its environment variable (the name upper-cased, then "_DATA_DIR").
// A name must be a plain folder name: letters, digits, '-', '_' and '.', not starting with '.'.
void SetApplicationName(std::string_view name);

// The data directory, created if missing; a std::logic_error when the application has not named
// itself. A directory that cannot be created is logged (once per
// path) and still returned: the stores that use it fall back to memory.
std::filesystem::path DataDirectory();

// Overrides the data directory for the rest of the process (the --data-dir option). An empty path
// removes the override.
void SetDataDirectory(const std::filesystem::path& path);

}  // namespace engine
