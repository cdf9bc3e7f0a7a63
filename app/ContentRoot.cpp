/*
 * Settles which content folder a run uses. A folder named by the caller or the environment is
 * taken as given, with no look at the disk. Otherwise candidates are built from the executable's
 * path and the built-in one, and the first that holds the marker file wins.
 */
#include "app/ContentRoot.h"

#include <cstdlib>
#include <system_error>

// The installed content relative to the installed executable's folder (set by the install rules).
#ifndef BRIM_INSTALLED_CONTENT
#define BRIM_INSTALLED_CONTENT "../share/brimstack/content"
#endif

namespace brimstack {

namespace fs = std::filesystem;

namespace {
// The file every content folder has: the level catalogue.
constexpr const char* kMarker = "ScriptableObjects/LevelList.json";

// A failed read of the link gives an empty path, which makes ContentFolders leave out the two
// folders beside the executable.
fs::path RunningExecutable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}
}  // namespace

std::vector<fs::path> ContentFolders(const fs::path& executable, const fs::path& builtIn) {
    std::vector<fs::path> folders;
    if (!executable.empty()) {
        fs::path dir = executable.parent_path();
        folders.push_back(dir / "content");
        // With the default setting, an executable in /usr/bin gives /usr/share/brimstack/content:
        // the ".." is folded as text, without touching the disk.
        folders.push_back((dir / BRIM_INSTALLED_CONTENT).lexically_normal());
    }
    if (!builtIn.empty())
        folders.push_back(builtIn);
    return folders;
}

ContentRoot FindContent(const std::vector<fs::path>& folders) {
    ContentRoot root;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        // The error_code form does not throw, so a folder that cannot be examined counts as a miss
        // and the search goes on.
        if (fs::is_regular_file(folder / kMarker, ec)) {
            root.folder = folder;
            return root;
        }
    }
    if (folders.empty()) {
        root.error = "no game content found: give --content DIR";
        return root;
    }
    root.error = "no game content found: none of ";
    for (std::size_t i = 0; i < folders.size(); ++i)
        root.error += (i ? ", " : "") + folders[i].string();
    root.error += std::string(" holds ") + kMarker + " (give --content DIR)";
    return root;
}

ContentRoot ChooseContentRoot(const std::string& given) {
    if (!given.empty())
        return {given, {}};
    if (const char* env = std::getenv("BRIMSTACK_CONTENT"); env && *env)
        return {env, {}};
    return FindContent(ContentFolders(RunningExecutable(), BRIM_CONTENT_DIR));
}

}  // namespace brimstack
