/*
 * Tells whether a resource path resolves to a regular file; an empty path or a file system error
 * counts as no.
 */
#include "game/levels/SingletonScriptable.h"

#include <filesystem>

namespace Wrenfold::Utilities::SingletonSO {

bool SingletonAccess::Exists(std::string_view path) {
    if (path.empty())
        return false;
    auto file = engine::Resources::Resolve(path);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

}  // namespace Wrenfold::Utilities::SingletonSO
