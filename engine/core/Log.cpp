/*
 * Sends a log line to stderr if its level passes the filter, then to the attached sinks in the
 * order they were added. One mutex guards the sink list and the stderr settings, which the whole
 * process shares. LogCapture is itself a sink: it attaches on construction, gathers lines for its
 * queries and detaches on destruction.
 */
#include "engine/core/Log.h"

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>

namespace engine {
namespace {

// Sinks are called outside the lock (a sink may log, or remove itself) through copies of their
// shared handles, on the stack while there are few.
constexpr std::size_t kSinksOnStack = 8;

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, std::shared_ptr<Log::Sink>>> sinks;
    int nextId = 1;
    LogLevel stderrLevel = LogLevel::Info;
    bool stderrEnabled = true;
};

// Built on the first call, so logging also works while other static objects are still being
// constructed.
LogState& State() {
    static LogState state;
    return state;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::array<std::shared_ptr<Sink>, kSinksOnStack> few;
    std::vector<std::shared_ptr<Sink>> many;
    std::size_t count = 0;
    {
        std::lock_guard lock(s.mutex);
        // Relies on LogLevel being declared in rising severity: with stderrLevel at Warning, Info
        // is dropped and Error is printed.
        if (s.stderrEnabled && level >= s.stderrLevel) {
            std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
        }
        count = s.sinks.size();
        // Eight sinks still fit in few; a ninth sends all nine to many.
        if (count > few.size())
            many.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (count > few.size())
                many.push_back(s.sinks[i].second);
            else
                few[i] = s.sinks[i].second;
        }
    }
    // Leaving here keeps a line without sinks from building the std::string below.
    if (count == 0)
        return;
    LogLine line{level, std::string(text)};
    for (std::size_t i = 0; i < count; ++i)
        (*(count > few.size() ? many[i] : few[i]))(line);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not reused after removal.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::make_shared<Sink>(std::move(sink)));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // An unknown id removes nothing.
    std::erase_if(s.sinks, [id](const auto& e) { return e.first == id; });
}

void Log::SetStderrLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().stderrLevel = level;
}

void Log::SetStderrEnabled(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().stderrEnabled = enabled;
}

LogCapture::LogCapture() {
    // The sink holds this object's address, so the object must not be copied or moved.
    id_ = Log::AddSink([this](const LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& l : lines_) {
        // An empty fragment matches any line of that level.
        if (l.level == level && l.text.find(fragment) != std::string::npos)
            return true;
    }
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const auto& l : lines_)
        n += l.level == level;
    return n;
}

}  // namespace engine
