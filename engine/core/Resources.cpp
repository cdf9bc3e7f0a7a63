#include "engine/core/Resources.h"

#include "engine/core/Fields.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace engine {

namespace {

std::filesystem::path& RootPath() {
    static std::filesystem::path root = "content";
    return root;
}

// The root with its links resolved, worked out once per root rather than for every file (every
// resolution would otherwise walk the root's whole path again). Worker threads resolve paths too.
struct CanonicalRoot {
    std::mutex mutex;
    std::filesystem::path of, canonical;
    bool known = false;
};

CanonicalRoot& CanonRoot() {
    static CanonicalRoot c;
    return c;
}

std::filesystem::path CanonicalRootPath(std::error_code& ec) {
    CanonicalRoot& c = CanonRoot();
    std::lock_guard lock(c.mutex);
    if (!c.known || c.of != RootPath()) {
        c.canonical = std::filesystem::weakly_canonical(RootPath(), ec);
        if (ec)
            return {};
        c.of = RootPath();
        c.known = true;
    }
    return c.canonical;
}

std::map<std::string, Resources::Loader, std::less<>>& Loaders() {
    static std::map<std::string, Resources::Loader, std::less<>> loaders;
    return loaders;
}

// Paths being loaded right now, to turn a reference cycle into an error instead of a recursion.
std::set<std::string>& Loading() {
    static std::set<std::string> loading;
    return loading;
}

bool HasExtension(const std::string& p) {
    auto slash = p.rfind('/');
    auto dot = p.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    RootPath() = std::move(root);
}

const std::filesystem::path& Resources::Root() {
    return RootPath();
}

std::string Resources::Normalize(std::string_view path) {
    std::string out;
    std::string_view rest = path;
    while (!rest.empty()) {
        std::size_t slash = rest.find_first_of("/\\");
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (!out.empty())
            out += '/';
        out += part;
    }
    if (out.size() > 5 && out.ends_with(".json"))
        out.resize(out.size() - 5);
    return out;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (path.size() > 1 && path[1] == ':')
        return std::nullopt;  // drive letters
    std::string norm = Normalize(path);
    if (norm.empty())
        return std::nullopt;
    std::string_view rest = norm;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        if (rest.substr(0, slash) == "..")
            return std::nullopt;
        if (slash == std::string_view::npos)
            break;
        rest = rest.substr(slash + 1);
    }
    std::string file = HasExtension(norm) ? norm : norm + ".json";
    std::filesystem::path full = Root() / file;
    // A link inside content/ must not lead outside it either.
    std::error_code ec;
    auto canonRoot = CanonicalRootPath(ec);
    auto canonFile = ec ? std::filesystem::path() : std::filesystem::weakly_canonical(full, ec);
    if (!ec) {
        auto rel = canonFile.lexically_relative(canonRoot);
        if (rel.empty() || *rel.begin() == "..")
            return std::nullopt;
    }
    return full;
}

nlohmann::json Resources::ReadJsonFile(const std::filesystem::path& file, const std::string& shownName) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ContentError(shownName + ": file not found");
    // Read whole into one string of the file's size (no stream buffer copied on the way).
    std::string text;
    in.seekg(0, std::ios::end);
    if (auto size = in.tellg(); size > 0)
        text.resize(static_cast<std::size_t>(size));
    in.seekg(0, std::ios::beg);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    try {
        return nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> keep the useful part.
        auto pos = what.find("parse error");
        throw ContentError(shownName +
                           ": malformed JSON: " + (pos == std::string::npos ? what : what.substr(pos)));
    }
}

nlohmann::json Resources::ReadJson(std::string_view path) {
    auto file = Resolve(path);
    if (!file)
        throw ContentError(std::string(path) + ": refused: resource paths stay inside content/");
    return ReadJsonFile(*file, Normalize(path) + (HasExtension(Normalize(path)) ? "" : ".json"));
}

void Resources::RegisterLoader(std::string kind, Loader loader) {
    Loaders()[std::move(kind)] = std::move(loader);
}

bool Resources::IsLoaded(std::string_view path) {
    Runtime& rt = Runtime::Current();
    return rt.assets_.find(Normalize(path)) != rt.assets_.end();
}

Asset& Resources::LoadAssetOrThrow(std::string_view pathIn) {
    return LoadAssetFrom(pathIn, nullptr);
}

Asset& Resources::LoadAssetOrThrow(std::string_view pathIn, const nlohmann::json& doc) {
    return LoadAssetFrom(pathIn, &doc);
}

Asset& Resources::LoadAssetFrom(std::string_view pathIn, const nlohmann::json* given) {
    Runtime& rt = Runtime::Current();
    std::string path = Normalize(pathIn);
    if (auto it = rt.assets_.find(path); it != rt.assets_.end())
        return *it->second;
    auto file = Resolve(pathIn);  // once: the file is read from what it resolved to
    if (!file)
        throw ContentError(std::string(pathIn) + ": refused: resource paths stay inside content/");
    if (Loading().count(path))
        throw ContentError(path + ": refers to itself while loading");
    std::string shown = path + (HasExtension(path) ? "" : ".json");
    Loading().insert(path);
    std::unique_ptr<Asset> asset;
    try {
        nlohmann::json read;
        if (!given)
            read = ReadJsonFile(*file, shown);
        const nlohmann::json& doc = given ? *given : read;
        if (!doc.is_object() || !doc.contains("kind") || !doc["kind"].is_string()) {
            throw ContentError(shown + ": a content file needs a \"kind\"");
        }
        std::string kind = doc["kind"].get<std::string>();
        if (kind == "template") {
            asset = SceneFile::ReadTemplate(doc, shown);
        } else if (kind == "asset") {
            asset = SceneFile::ReadDataAsset(doc, shown);
        } else if (auto it = Loaders().find(kind); it != Loaders().end()) {
            asset = it->second(doc, path);
            if (!asset)
                throw ContentError(shown + ": could not be loaded as " + kind);
        } else {
            throw ContentError(shown + ": unknown kind \"" + kind + "\"");
        }
    } catch (...) {
        Loading().erase(path);
        throw;
    }
    Loading().erase(path);
    asset->path_ = path;
    Asset& ref = *asset;
    rt.assets_[path] = std::move(asset);
    return ref;
}

Asset& Resources::AdoptAsset(std::unique_ptr<Asset> asset) {
    Runtime& rt = Runtime::Current();
    rt.adoptedAssets_.push_back(std::move(asset));
    return *rt.adoptedAssets_.back();
}

Asset* Resources::LoadAsset(std::string_view path) {
    try {
        return &LoadAssetOrThrow(path);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
}

std::vector<std::string> Resources::ListFolder(std::string_view folder) {
    std::vector<std::string> out;
    std::string norm = Normalize(folder);
    if (norm.find("..") != std::string::npos)
        return out;
    std::filesystem::path dir = Root() / norm;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json")
            continue;
        out.push_back(Normalize(it->path().lexically_relative(Root()).generic_string()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

Object* ResolveContentReference(std::string_view kind, std::string_view path) {
    Asset& a = Resources::LoadAssetOrThrow(path);
    if (kind == "template") {
        auto* t = dynamic_cast<Template*>(&a);
        if (!t)
            throw FieldError("'" + std::string(path) + "' is not a template");
        return t->root();
    }
    return &a;
}

Json ContentReferenceOf(const Object* o) {
    if (auto* t = dynamic_cast<const Template*>(o))
        return Json{{"template", t->path()}};
    if (auto* a = dynamic_cast<const Asset*>(o))
        return Json{{"asset", a->path()}};
    if (auto* go = dynamic_cast<const GameObject*>(o)) {
        const Asset* owner = go->scene() ? go->scene()->ownerAsset() : nullptr;
        if (auto* t = dynamic_cast<const Template*>(owner); t && t->root() == go)
            return Json{{"template", t->path()}};
    }
    return nullptr;
}

}  // namespace engine
