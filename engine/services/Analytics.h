// The mobile analytics service: events with ordered, typed parameters, and the start-up dependency
// check. Backends: DesktopAnalytics (JSON lines in the data directory) and AnalyticsRecorder (tests).
#pragma once

#include "engine/services/DependencyCheck.h"
#include "engine/services/EventParameters.h"
#include "engine/services/JsonLineFile.h"

#include <concepts>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// One event parameter: a name and either a string or a 64-bit integer.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, std::int64_t> value;

    AnalyticsParameter() = default;
    AnalyticsParameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    AnalyticsParameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) AnalyticsParameter(std::string n, T v)
        : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}

    bool IsString() const { return std::holds_alternative<std::string>(value); }
    bool operator==(const AnalyticsParameter&) const = default;
};

// An event's parameters, in order, kept in the event (at most 8; more are dropped with an error).
using AnalyticsParameters = InlineList<AnalyticsParameter, 8>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParameters parameters;
    bool operator==(const AnalyticsEvent&) const = default;
};

class Analytics {
  public:
    virtual ~Analytics() = default;

    virtual void LogEvent(std::string name, AnalyticsParameters parameters) = 0;
    // The single-integer form.
    void LogEvent(std::string name, std::string parameterName, std::int64_t value) {
        AnalyticsParameters parameters;
        parameters.emplace_back(std::move(parameterName), value);
        LogEvent(std::move(name), std::move(parameters));
    }

    // Checks (and where it can, fixes) what the service needs, in the background. `onDone` runs
    // ON A WORKER THREAD, not the main thread: it may touch only thread-safe things (this service's
    // Start, the log). Destroying the service waits for pending checks and their callbacks.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) = 0;
    // Starts the service; events logged before this are held and delivered now. Thread-safe.
    virtual void Start() = 0;
    virtual bool IsStarted() const = 0;
};

// Appends one JSON line per event to a file (by default analytics.jsonl in the data directory):
// {"time": ISO-8601 UTC, "event": name, "params": [{"name": ..., "value": string or integer}, ...]}.
// Events before Start() are held (up to MaxHeldEvents) and written when it is called.
class DesktopAnalytics : public Analytics {
  public:
    DesktopAnalytics();
    explicit DesktopAnalytics(std::filesystem::path file);
    ~DesktopAnalytics() override;

    using Analytics::LogEvent;
    void LogEvent(std::string name, AnalyticsParameters parameters) override;
    // Available when the event file can be opened for appending, else StorageUnavailable.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) override;
    void Start() override;
    bool IsStarted() const override;

    const std::filesystem::path& Path() const { return file_.Path(); }
    static constexpr std::size_t MaxHeldEvents = 1000;

  private:
    void WriteLocked(const AnalyticsEvent& event, const std::string& time);

    JsonLineFile file_;
    mutable std::mutex mutex_;
    bool started_ = false;
    bool dropWarned_ = false;
    std::deque<std::pair<AnalyticsEvent, std::string>> held_;  // event and the time it was logged
    // Last member: destroyed first, so pending checks finish while the rest is alive.
    DependencyCheckRunner checks_;
};

// Records every event in memory (started or not) for tests; the dependency check reports a
// status set by the test, on a worker thread like a real service.
class AnalyticsRecorder : public Analytics {
  public:
    AnalyticsRecorder() { events_.reserve(256); }  // a level's events are recorded without allocating
    ~AnalyticsRecorder() override;

    using Analytics::LogEvent;
    void LogEvent(std::string name, AnalyticsParameters parameters) override;
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) override;
    void Start() override;
    bool IsStarted() const override;

    std::vector<AnalyticsEvent> Events() const;
    void Clear();
    int StartCount() const;
    void SetDependencyStatus(DependencyStatus status);
    // Blocks until every dependency check started so far has completed, callbacks included.
    void WaitForDependencyChecks() { checks_.Wait(); }

  private:
    mutable std::mutex mutex_;
    std::vector<AnalyticsEvent> events_;
    int starts_ = 0;
    DependencyStatus status_ = DependencyStatus::Available;
    DependencyCheckRunner checks_;
};

}  // namespace engine
