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

// Content read ahead on worker threads (see Resources::Prefetch). Opaque to callers: they hold it for
// as long as what it read may be taken.
class ContentPrefetch;

// A content file parsed a slice at a time, for a page with one thread where a large scene file would
// otherwise be parsed in one frame: the file's "objects" (and, for a large object, its "children")
// are parsed one entry a step. The document is the one ReadJsonFile gives; a file that is not valid
// JSON, or not laid out that way, is parsed whole by the last step, with ReadJsonFile's error.
class SlicedJsonRead {
  public:
    // Reads the file's text (throws ContentError when it cannot be read).
    SlicedJsonRead(const std::filesystem::path& file, std::string shownName);
    ~SlicedJsonRead();
    // Parses for about `seconds` (at least one piece); true once the document is complete.
    bool Step(double seconds);
    // The share of the text parsed so far (0 to 1).
    float progress() const;
    // The document, once Step returned true.
    nlohmann::json Take();

  private:
    struct State;
    std::unique_ptr<State> state_;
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
    // Adds every template and asset a content document names to `out`, normalised, each once, in the
    // order they first appear.
    static void CollectReferences(const nlohmann::json& doc, std::vector<std::string>& out);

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

    // Starts parsing the file at path on worker threads and, as each file comes in, the templates and
    // assets it names (those not loaded in the current runtime yet), so that a load made while the
    // handle lives finds them parsed: ReadJson and the asset loader take each document from it once
    // (waiting for a file being parsed, or parsing one not started yet themselves), with the same
    // result and errors as reading the file. What is not taken goes with the handle. Without worker
    // threads (the page build) this does nothing.
    static std::shared_ptr<ContentPrefetch> Prefetch(std::string_view path);
    static std::shared_ptr<ContentPrefetch> Prefetch(const std::vector<std::string>& paths);
    // Frees a document on a worker thread (a large tree takes a while to free), or here without one.
    static void Dispose(nlohmann::json&& doc);

    static void RegisterLoader(std::string kind, Loader loader);
    // Reads and parses a content file (throws ContentError).
    static nlohmann::json ReadJson(std::string_view path);
    static nlohmann::json ReadJsonFile(const std::filesystem::path& file, const std::string& shownName);

  private:
    static Asset& AdoptAsset(std::unique_ptr<Asset> asset);
    static Asset& LoadAssetFrom(std::string_view path, const nlohmann::json* doc);
};

}  // namespace engine
