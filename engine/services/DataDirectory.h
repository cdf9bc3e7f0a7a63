// Where the game keeps what it stores between runs (settings store, service logs).
// Resolution order: SetDataDirectory override, $BRIMSTACK_DATA_DIR, $XDG_DATA_HOME/brimstack,
// ~/.local/share/brimstack.
#pragma once

#include <filesystem>

namespace engine {

// The data directory, created if missing. A directory that cannot be created is logged (once per
// path) and still returned: the stores that use it fall back to memory.
std::filesystem::path DataDirectory();

// Overrides the data directory for the rest of the process (the --data-dir option). An empty path
// removes the override.
void SetDataDirectory(const std::filesystem::path& path);

}  // namespace engine
