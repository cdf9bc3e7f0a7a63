#include "engine/core/Resources.h"

#include "engine/core/Fields.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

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
    // Only a dot after the last slash counts, so "v1.2/door" has no extension.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The shown name of a normalised path, as errors name the file.
std::string ShownName(const std::string& norm) {
    return norm + (HasExtension(norm) ? "" : ".json");
}

// One file of a prefetch: queued, being parsed (by a worker or by the loader that wanted it first),
// parsed (its document or its error kept), or taken.
struct PrefetchedFile {
    enum class State { queued, parsing, parsed, taken };
    std::mutex mutex;
    std::condition_variable done;
    State state = State::queued;
    std::filesystem::path file;
    std::string shown;
    nlohmann::json doc;
    std::exception_ptr error;
};

}  // namespace

class ContentPrefetch : public std::enable_shared_from_this<ContentPrefetch> {
  public:
    explicit ContentPrefetch(std::unordered_set<std::string> loaded) : loaded_(std::move(loaded)) {}

    // Queues path (normalised) unless it is loaded, queued already, or not a content file.
    void Add(const std::string& path);
    // The parsed document of path, once; nothing when it was never queued or is taken.
    std::optional<nlohmann::json> Take(const std::string& path);
    // Parses a queued file (on whichever thread gets there first) and queues what it names.
    void Parse(PrefetchedFile& f);
    bool Has(const std::string& path) {
        std::lock_guard lock(mutex_);
        return files_.count(path) > 0;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<PrefetchedFile>> files_;
    const std::unordered_set<std::string> loaded_;
};

namespace {

// The worker threads that parse prefetched files, started on first use: up to three, one core left
// to the main thread.
class ParsePool {
  public:
    ~ParsePool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    void Post(std::weak_ptr<ContentPrefetch> owner, std::shared_ptr<PrefetchedFile> file) {
        std::lock_guard lock(mutex_);
        if (stop_)
            return;
        Start();
        queue_.emplace_back(std::move(owner), std::move(file));
        wake_.notify_one();
    }

    // Frees doc on a worker; false when the pool is stopping (the caller frees it).
    bool Dispose(nlohmann::json& doc) {
        std::lock_guard lock(mutex_);
        if (stop_)
            return false;
        Start();
        garbage_.push_back(std::move(doc));
        wake_.notify_one();
        return true;
    }

    // Moves a queued file to the front, for a loader waiting on it; false when it is not queued
    // (a worker has it already, or the pool is stopping).
    bool Hurry(const PrefetchedFile& file) {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(queue_.begin(), queue_.end(),
                               [&](const auto& job) { return job.second.get() == &file; });
        if (it == queue_.end())
            return false;
        std::rotate(queue_.begin(), it, it + 1);
        return true;
    }

  private:
    void Start() {
        if (!threads_.empty())
            return;
        unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(3u, cores - 1); ++i)
            threads_.emplace_back([this] { Run(); });
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty() || !garbage_.empty(); });
            if (stop_)
                return;
            if (!queue_.empty()) {  // files first: a loader may be waiting for them
                auto [owner, file] = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                if (auto prefetch = owner.lock())
                    prefetch->Parse(*file);
            } else {
                nlohmann::json doc = std::move(garbage_.front());
                garbage_.pop_front();
                lock.unlock();
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::weak_ptr<ContentPrefetch>, std::shared_ptr<PrefetchedFile>>> queue_;
    std::deque<nlohmann::json> garbage_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

ParsePool& Pool() {
    static ParsePool pool;
    return pool;
}

// The prefetches alive now, which loads look into.
struct LivePrefetches {
    std::mutex mutex;
    std::vector<std::weak_ptr<ContentPrefetch>> list;
};

LivePrefetches& Live() {
    static LivePrefetches live;
    return live;
}

std::optional<nlohmann::json> TakePrefetched(const std::string& path) {
    std::vector<std::shared_ptr<ContentPrefetch>> live;
    {
        LivePrefetches& l = Live();
        std::lock_guard lock(l.mutex);
        std::erase_if(l.list, [](const auto& w) { return w.expired(); });
        for (const auto& w : l.list) {
            if (auto p = w.lock())
                live.push_back(std::move(p));
        }
    }
    for (const auto& p : live) {
        if (auto doc = p->Take(path))
            return doc;
    }
    return std::nullopt;
}

}  // namespace

void ContentPrefetch::Add(const std::string& path) {
    if (loaded_.count(path))
        return;
    std::shared_ptr<PrefetchedFile> f;
    {
        std::lock_guard lock(mutex_);
        if (files_.count(path))
            return;
        auto file = Resources::Resolve(path);
        if (!file)
            return;  // refused paths are left to the load, which names them
        f = std::make_shared<PrefetchedFile>();
        f->file = std::move(*file);
        f->shown = ShownName(path);
        files_.emplace(path, f);
    }
    Pool().Post(weak_from_this(), std::move(f));
}

void ContentPrefetch::Parse(PrefetchedFile& f) {
    {
        std::lock_guard lock(f.mutex);
        if (f.state != PrefetchedFile::State::queued)
            return;
        f.state = PrefetchedFile::State::parsing;
    }
    nlohmann::json doc;
    std::exception_ptr error;
    std::vector<std::string> named;
    try {
        doc = Resources::ReadJsonFile(f.file, f.shown);
        Resources::CollectReferences(doc, named);  // before the document can be taken
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(f.mutex);
        f.doc = std::move(doc);
        f.error = error;
        f.state = PrefetchedFile::State::parsed;
    }
    f.done.notify_all();
    for (const std::string& path : named)
        Add(path);
}

std::optional<nlohmann::json> ContentPrefetch::Take(const std::string& path) {
    std::shared_ptr<PrefetchedFile> f;
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        if (it == files_.end())
            return std::nullopt;
        f = it->second;
    }
    // Not started yet: first in line for the workers (the loading thread waits rather than parses,
    // which keeps it free for building), or parsed here when no worker will take it.
    bool queued;
    {
        std::lock_guard lock(f->mutex);
        queued = f->state == PrefetchedFile::State::queued;
    }
    if (queued && !Pool().Hurry(*f))
        Parse(*f);
    std::unique_lock lock(f->mutex);
    f->done.wait(lock, [&] {
        return f->state == PrefetchedFile::State::parsed || f->state == PrefetchedFile::State::taken;
    });
    if (f->state != PrefetchedFile::State::parsed)
        return std::nullopt;
    f->state = PrefetchedFile::State::taken;
    if (f->error)
        std::rethrow_exception(f->error);
    return std::move(f->doc);
}

std::shared_ptr<ContentPrefetch> Resources::Prefetch(std::string_view path) {
    return Prefetch(std::vector<std::string>{std::string(path)});
}

std::shared_ptr<ContentPrefetch> Resources::Prefetch(const std::vector<std::string>& paths) {
#ifdef __EMSCRIPTEN__
    (void)paths;
    return nullptr;
#else
    if (paths.empty())
        return nullptr;
    std::vector<std::string> norms;
    for (const std::string& p : paths)
        norms.push_back(Normalize(p));
    std::shared_ptr<ContentPrefetch> prefetch;
    {
        // A load under way that reads the same file ahead already: shared.
        LivePrefetches& l = Live();
        std::lock_guard lock(l.mutex);
        for (const auto& w : l.list) {
            if (auto p = w.lock(); p && p->Has(norms.front())) {
                prefetch = std::move(p);
                break;
            }
        }
    }
    if (!prefetch) {
        std::unordered_set<std::string> loaded;
        if (Runtime* rt = Runtime::TryCurrent()) {
            for (const auto& [p, asset] : rt->assets_)
                loaded.insert(p);
        }
        prefetch = std::make_shared<ContentPrefetch>(std::move(loaded));
        LivePrefetches& l = Live();
        std::lock_guard lock(l.mutex);
        l.list.push_back(prefetch);
    }
    for (const std::string& norm : norms)
        prefetch->Add(norm);
    return prefetch;
#endif
}

void Resources::Dispose(nlohmann::json&& doc) {
#ifdef __EMSCRIPTEN__
    nlohmann::json gone = std::move(doc);
#else
    if (!doc.is_structured() || !Pool().Dispose(doc))
        nlohmann::json gone = std::move(doc);
#endif
}

void Resources::SetRoot(std::filesystem::path root) {
    RootPath() = std::move(root);
}

const std::filesystem::path& Resources::Root() {
    return RootPath();
}

void Resources::CollectReferences(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if ((it.key() == "template" || it.key() == "asset") && it.value().is_string()) {
                std::string path = Normalize(it.value().get<std::string>());
                if (std::find(out.begin(), out.end(), path) == out.end())
                    out.push_back(std::move(path));
            } else {
                CollectReferences(it.value(), out);
            }
        }
    } else if (j.is_array()) {
        for (const auto& e : j)
            CollectReferences(e, out);
    }
}

// Gives the spelling used as cache key: "props\\.//door.json" becomes "props/door". Parts named
// ".." are kept, for Resolve to refuse.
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

namespace {

nlohmann::json ParseContent(std::string_view text, const std::string& shownName) {
    try {
        return nlohmann::json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> keep the useful part.
        auto pos = what.find("parse error");
        throw ContentError(shownName +
                           ": malformed JSON: " + (pos == std::string::npos ? what : what.substr(pos)));
    }
}

std::string ReadText(const std::filesystem::path& file, const std::string& shownName) {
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
    return text;
}

// A light scanner over JSON text (strings, escapes and comments skipped) that finds where values
// begin and end, so that parts of a document can be parsed on their own. Any surprise: nothing.
struct JsonScan {
    std::string_view t;

    std::size_t SkipSpace(std::size_t i) const {
        while (i < t.size()) {
            char c = t[i];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                ++i;
            } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
                i = t.find('\n', i);
                if (i == std::string_view::npos)
                    return t.size();
            } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
                i = t.find("*/", i + 2);
                if (i == std::string_view::npos)
                    return t.size();
                i += 2;
            } else {
                break;
            }
        }
        return i;
    }

    // The end of the string starting at i (just after its closing quote), or npos.
    std::size_t StringEnd(std::size_t i) const {
        for (++i; i < t.size(); ++i) {
            if (t[i] == '\\')
                ++i;
            else if (t[i] == '"')
                return i + 1;
        }
        return std::string_view::npos;
    }

    // The end of the value starting at i, or npos.
    std::size_t ValueEnd(std::size_t i) const {
        if (i >= t.size())
            return std::string_view::npos;
        if (t[i] == '"')
            return StringEnd(i);
        if (t[i] != '{' && t[i] != '[') {
            while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && t[i] != ' ' && t[i] != '\n' &&
                   t[i] != '\r' && t[i] != '\t' && t[i] != '/')
                ++i;
            return i;
        }
        int depth = 0;
        while (i < t.size()) {
            char c = t[i];
            if (c == '"') {
                i = StringEnd(i);
                if (i == std::string_view::npos)
                    return i;
                continue;
            }
            if (c == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')) {
                i = SkipSpace(i);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
            ++i;
        }
        return std::string_view::npos;
    }

    // The span of member `key`'s value in the object at [begin, end), when it is an array and the key
    // comes once.
    std::optional<std::pair<std::size_t, std::size_t>> MemberArray(std::size_t begin,
                                                                   std::string_view key) const {
        std::size_t i = SkipSpace(begin);
        if (i >= t.size() || t[i] != '{')
            return std::nullopt;
        std::optional<std::pair<std::size_t, std::size_t>> found;
        i = SkipSpace(i + 1);
        while (i < t.size() && t[i] != '}') {
            if (t[i] != '"')
                return std::nullopt;
            std::size_t keyEnd = StringEnd(i);
            if (keyEnd == std::string_view::npos)
                return std::nullopt;
            std::string_view name = t.substr(i + 1, keyEnd - i - 2);
            i = SkipSpace(keyEnd);
            if (i >= t.size() || t[i] != ':')
                return std::nullopt;
            i = SkipSpace(i + 1);
            std::size_t valueEnd = ValueEnd(i);
            if (valueEnd == std::string_view::npos)
                return std::nullopt;
            if (name == key) {
                if (found || t[i] != '[')
                    return std::nullopt;
                found = std::make_pair(i, valueEnd);
            }
            i = SkipSpace(valueEnd);
            if (i < t.size() && t[i] == ',')
                i = SkipSpace(i + 1);
        }
        return found;
    }

    // The spans of the entries of the array at [begin, end).
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> Entries(std::size_t begin,
                                                                            std::size_t end) const {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        std::size_t i = SkipSpace(begin + 1);
        while (i < end - 1) {
            std::size_t e = ValueEnd(i);
            if (e == std::string_view::npos || e > end - 1)
                return std::nullopt;
            out.emplace_back(i, e);
            i = SkipSpace(e);
            if (i < end - 1) {
                if (t[i] != ',')
                    return std::nullopt;
                i = SkipSpace(i + 1);
            }
        }
        return out;
    }
};

// Entries at least this long are parsed as their parts: the object without its children, then each child.
constexpr std::size_t kLargeEntry = 16 * 1024;

}  // namespace

struct SlicedJsonRead::State {
    std::string text;
    std::string shown;
    nlohmann::json doc;
    // A piece still to parse: the text span, what to leave out of it (a children list parsed apart),
    // and where the result goes (the path of array indices from the document's "objects").
    struct Piece {
        std::size_t begin, end;
        std::size_t cutBegin = 0, cutEnd = 0;
        std::vector<std::size_t> into;  // empty: the document itself
    };
    std::deque<Piece> pieces;
    std::size_t parsedBytes = 0;
    bool whole = false;  // parse the text in one go (its layout was not as expected)
    bool done = false;

    nlohmann::json& At(const std::vector<std::size_t>& path) {
        nlohmann::json* j = &doc["objects"];
        for (std::size_t k = 0; k < path.size(); ++k) {
            j = &(*j)[path[k]];
            if (k + 1 < path.size())
                j = &(*j)["children"];
        }
        return *j;
    }

    // Queues the entries of the array at [begin, end) to go into the list at `into`.
    bool QueueEntries(std::size_t begin, std::size_t end, const std::vector<std::size_t>& into) {
        JsonScan scan{text};
        auto entries = scan.Entries(begin, end);
        if (!entries)
            return false;
        std::vector<Piece> queued;
        for (std::size_t k = 0; k < entries->size(); ++k) {
            auto [b, e] = (*entries)[k];
            Piece p{b, e, 0, 0, into};
            p.into.push_back(k);
            if (e - b >= kLargeEntry) {
                if (auto children = scan.MemberArray(b, "children")) {
                    p.cutBegin = children->first;
                    p.cutEnd = children->second;
                }
            }
            queued.push_back(std::move(p));
        }
        // Each entry before the pieces of entries after it; the children of a large one right after it.
        pieces.insert(pieces.begin(), queued.begin(), queued.end());
        return true;
    }

    void ParseOne() {
        Piece p = std::move(pieces.front());
        pieces.pop_front();
        std::string_view t = text;
        nlohmann::json part;
        if (p.cutEnd > p.cutBegin) {
            std::string cut;
            cut.reserve(p.end - p.begin - (p.cutEnd - p.cutBegin) + 2);
            cut.append(t.substr(p.begin, p.cutBegin - p.begin))
                .append("[]")
                .append(t.substr(p.cutEnd, p.end - p.cutEnd));
            part = nlohmann::json::parse(cut, nullptr, true, true);
        } else {
            part = nlohmann::json::parse(t.substr(p.begin, p.end - p.begin), nullptr, true, true);
        }
        parsedBytes += p.end - p.begin - (p.cutEnd - p.cutBegin);
        if (p.into.empty()) {
            doc = std::move(part);
        } else {
            std::vector<std::size_t> parent(p.into.begin(), p.into.end() - 1);
            nlohmann::json& list = parent.empty() ? doc["objects"] : At(parent)["children"];
            if (!list.is_array() || list.size() != p.into.back())
                throw std::runtime_error("out of order");
            list.push_back(std::move(part));
        }
        if (p.cutEnd > p.cutBegin) {
            // The children's pieces go first in line, before the entries after this one.
            std::deque<Piece> rest;
            rest.swap(pieces);
            if (!QueueEntries(p.cutBegin, p.cutEnd, p.into))
                throw std::runtime_error("children not as expected");
            pieces.insert(pieces.end(), rest.begin(), rest.end());
        }
    }
};

SlicedJsonRead::SlicedJsonRead(const std::filesystem::path& file, std::string shownName)
    : state_(std::make_unique<State>()) {
    State& st = *state_;
    st.shown = std::move(shownName);
    st.text = ReadText(file, st.shown);
    JsonScan scan{st.text};
    auto objects = scan.MemberArray(0, "objects");
    std::size_t start = scan.SkipSpace(0);
    std::size_t end = scan.ValueEnd(start);
    if (!objects || end == std::string_view::npos || scan.SkipSpace(end) != st.text.size()) {
        st.whole = true;
        return;
    }
    st.pieces.push_back({start, end, objects->first, objects->second, {}});
}

SlicedJsonRead::~SlicedJsonRead() = default;

bool SlicedJsonRead::Step(double seconds) {
    State& st = *state_;
    if (st.done)
        return true;
    const auto start = std::chrono::steady_clock::now();
    try {
        while (!st.whole && !st.pieces.empty()) {
            st.ParseOne();
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
                return st.pieces.empty() ? (st.done = true) : false;
        }
    } catch (const std::exception&) {
        st.whole = true;  // the whole text, for the document or ReadJsonFile's error
    }
    if (st.whole) {
        st.doc = ParseContent(st.text, st.shown);
        st.parsedBytes = st.text.size();
    }
    st.done = true;
    return true;
}

float SlicedJsonRead::progress() const {
    const State& st = *state_;
    if (st.done || st.text.empty())
        return 1.0f;
    // Of the text parsed (what lies between entries is not counted: the share stays below 1 until done).
    return static_cast<float>(st.parsedBytes) / static_cast<float>(st.text.size());
}

nlohmann::json SlicedJsonRead::Take() {
    return std::move(state_->doc);
}

nlohmann::json Resources::ReadJsonFile(const std::filesystem::path& file, const std::string& shownName) {
    return ParseContent(ReadText(file, shownName), shownName);
}

nlohmann::json Resources::ReadJson(std::string_view path) {
    auto file = Resolve(path);
    if (!file)
        throw ContentError(std::string(path) + ": refused: resource paths stay inside content/");
    std::string norm = Normalize(path);
    if (auto doc = TakePrefetched(norm))
        return std::move(*doc);
    return ReadJsonFile(*file, ShownName(norm));
}

void Resources::RegisterLoader(std::string kind, Loader loader) {
    // Registering a kind again replaces its loader.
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
        if (!given) {
            if (auto doc = TakePrefetched(path))
                read = std::move(*doc);
            else
                read = ReadJsonFile(*file, shown);
        }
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
        Dispose(std::move(read));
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
    // Adopted assets are owned by the Runtime but get no cache entry, so loading by path does not
    // find them.
    rt.adoptedAssets_.push_back(std::move(asset));
    return *rt.adoptedAssets_.back();
}

Asset* Resources::LoadAsset(std::string_view path) {
    // The tolerant variant: a failure is logged and becomes null, where LoadAssetOrThrow passes it
    // to the caller.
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
    // The error code keeps a failing walk from throwing; it ends the loop and what was found so
    // far is returned.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".json")
            continue;
        // Names are relative to the root, not to the folder, and lose their extension, so they can
        // be passed straight to LoadAsset.
        out.push_back(Normalize(it->path().lexically_relative(Root()).generic_string()));
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

Object* ResolveContentReference(std::string_view kind, std::string_view path) {
    Asset& a = Resources::LoadAssetOrThrow(path);
    if (kind == "template") {
        auto* t = dynamic_cast<Template*>(&a);
        if (!t)
            throw FieldError("'" + std::string(path) + "' is not a template");
        // A template reference stands for its root object, not for the asset that holds it.
        return t->root();
    }
    return &a;
}

Json ContentReferenceOf(const Object* o) {
    // Templates are assets too, so they must be tested first or they would be written as plain
    // assets.
    if (auto* t = dynamic_cast<const Template*>(o))
        return Json{{"template", t->path()}};
    if (auto* a = dynamic_cast<const Asset*>(o))
        return Json{{"asset", a->path()}};
    if (auto* go = dynamic_cast<const GameObject*>(o)) {
        const Asset* owner = go->scene() ? go->scene()->ownerAsset() : nullptr;
        // Reverses ResolveContentReference: only the root object maps back to its template, and an
        // object below it yields null.
        if (auto* t = dynamic_cast<const Template*>(owner); t && t->root() == go)
            return Json{{"template", t->path()}};
    }
    return nullptr;
}

}  // namespace engine
