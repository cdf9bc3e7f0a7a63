// Loading assets from content/ by path. Every content file is JSON with a "kind": "scene",
// "template", "asset" (a data asset; its "type" names the class) or a kind a module registers
// (sounds, materials). Paths are relative to content/ and may omit ".json"; a path that leaves
// content/ is refused.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Log.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A content file that cannot be used; the message names the file and where in it.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Resources {
  public:
    using Loader = std::function<std::unique_ptr<Asset>(const nlohmann::json& doc, const std::string& path)>;

    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();
    // The file behind a resource path, or nothing when the path is malformed or leaves the root.
    static std::optional<std::filesystem::path> Resolve(std::string_view path);
    // "a/b.json", "./a/b" and "a//b" all become "a/b".
    static std::string Normalize(std::string_view path);

    // Loads (once) and returns the asset at path; null when missing or broken (logged as an error).
    static Asset* LoadAsset(std::string_view path);
    // As LoadAsset, but throws ContentError with the reason instead of logging.
    static Asset& LoadAssetOrThrow(std::string_view path);
    // As LoadAssetOrThrow, from the file's document already read (a caller that looked inside first).
    static Asset& LoadAssetOrThrow(std::string_view path, const nlohmann::json& doc);
    // Whether the asset at path is loaded in the current runtime.
    static bool IsLoaded(std::string_view path);
    template <class T>
    static T* Load(std::string_view path) {
        return dynamic_cast<T*>(LoadAsset(path));
    }
    // Every asset of type T in folder and below, in path order.
    template <class T>
    static std::vector<T*> LoadAll(std::string_view folder) {
        std::vector<T*> out;
        for (const std::string& p : ListFolder(folder)) {
            if (T* t = dynamic_cast<T*>(LoadAsset(p)))
                out.push_back(t);
        }
        return out;
    }
    static std::vector<std::string> ListFolder(std::string_view folder);
    // Keeps an asset made at run time (not read from content) alive as long as the loaded ones: until
    // the runtime ends.
    template <class T>
    static T& Adopt(std::unique_ptr<T> asset) {
        return static_cast<T&>(AdoptAsset(std::move(asset)));
    }

    static void RegisterLoader(std::string kind, Loader loader);
    // Reads and parses a content file (throws ContentError).
    static nlohmann::json ReadJson(std::string_view path);
    static nlohmann::json ReadJsonFile(const std::filesystem::path& file, const std::string& shownName);

  private:
    static Asset& AdoptAsset(std::unique_ptr<Asset> asset);
    static Asset& LoadAssetFrom(std::string_view path, const nlohmann::json* doc);
};

}  // namespace engine
