// Where the game's content folder is: --content or $BRIMSTACK_CONTENT when given, else the first of
// the folders beside the executable (a copied or installed game) and the source tree's folder the build
// was made from that holds the level list.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brimstack {

struct ContentRoot {
    std::filesystem::path folder;
    std::string error;  // non-empty: no content found; names every folder searched
};

// The folders searched for an executable at `executable` (an empty path: none beside it) built with
// content in `builtIn`: its own folder's content/, an installed layout's ../share/brimstack/content,
// then `builtIn`.
std::vector<std::filesystem::path> ContentFolders(const std::filesystem::path& executable,
                                                  const std::filesystem::path& builtIn);
// The first of `folders` that holds the level list.
ContentRoot FindContent(const std::vector<std::filesystem::path>& folders);
// The content folder of this run: `given` (the --content option) or $BRIMSTACK_CONTENT when set, else
// the folders above for the running executable.
ContentRoot ChooseContentRoot(const std::string& given);

}  // namespace brimstack
