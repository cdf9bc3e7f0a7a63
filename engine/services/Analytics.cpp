// Analytics backends: desktop JSON-lines file and the test recorder.
#include "engine/services/Analytics.h"

#include "engine/core/Log.h"
#include "engine/services/DataDirectory.h"

namespace engine {

// Records named events with ordered parameters, either as JSON lines in a file or in memory for
// tests. The desktop backend queues events with their timestamps until Start, then writes the
// queue and appends later events directly, all under one mutex. Dependency checks are handed to a
// runner and do not start the service themselves. Both destructors wait on that runner, since
// pending work may still use the object.
void detail::DroppedEventParameter(std::string_view name, std::size_t capacity) {
    Log::Errorf("an event has more than {} parameters; '{}' is left out", capacity, name);
}

DesktopAnalytics::DesktopAnalytics() : DesktopAnalytics(DataDirectory() / "analytics.jsonl") {}

DesktopAnalytics::DesktopAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

DesktopAnalytics::~DesktopAnalytics() {
    checks_.Wait();
}

// The caller must hold mutex_. Parameters become an array of name/value objects, so their order
// and any repeated names survive.
void DesktopAnalytics::WriteLocked(const AnalyticsEvent& event, const std::string& time) {
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    for (const AnalyticsParameter& p : event.parameters) {
        nlohmann::ordered_json entry;
        entry["name"] = p.name;
        // The visit keeps the stored type: a string is written as a JSON string, an integer as a
        // number.
        std::visit([&](const auto& v) { entry["value"] = v; }, p.value);
        params.push_back(std::move(entry));
    }
    nlohmann::ordered_json line;
    line["time"] = time;
    line["event"] = event.name;
    line["params"] = std::move(params);
    file_.Append(line);
}

void DesktopAnalytics::LogEvent(std::string name, AnalyticsParameters parameters) {
    AnalyticsEvent event{std::move(name), std::move(parameters)};
    // Taken at logging time, so a held event keeps its own time rather than that of Start.
    std::string time = JsonLineFile::Now();
    std::lock_guard lock(mutex_);
    if (started_) {
        WriteLocked(event, time);
        return;
    }
    // The oldest event makes way: with 1000 held, the next one pushes out the first. The warning
    // appears once per object.
    if (held_.size() >= MaxHeldEvents) {
        held_.pop_front();
        if (!dropWarned_) {
            dropWarned_ = true;
            Log::Warningf("analytics is not started; holding only the last {} events", MaxHeldEvents);
        }
    }
    held_.emplace_back(std::move(event), std::move(time));
}

void DesktopAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) {
    checks_.Run(
        [this] {
            // The reason goes only to the log; onDone receives just the status.
            std::string reason;
            if (file_.CheckWritable(reason))
                return DependencyStatus::Available;
            Log::Warningf("analytics cannot write {}: {}", file_.Path().string(), reason);
            return DependencyStatus::StorageUnavailable;
        },
        std::move(onDone));
}

void DesktopAnalytics::Start() {
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    // The lock is kept until the queue is written, so an event logged meanwhile from another
    // thread lands after the held ones. A second call returns early and writes nothing.
    started_ = true;
    for (const auto& [event, time] : held_)
        WriteLocked(event, time);
    held_.clear();
}

bool DesktopAnalytics::IsStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

AnalyticsRecorder::~AnalyticsRecorder() {
    checks_.Wait();
}

void AnalyticsRecorder::LogEvent(std::string name, AnalyticsParameters parameters) {
    std::lock_guard lock(mutex_);
    events_.push_back(AnalyticsEvent{std::move(name), std::move(parameters)});
}

void AnalyticsRecorder::CheckAndFixDependencies(std::function<void(DependencyStatus)> onDone) {
    DependencyStatus status;
    {
        // The status is copied before the check is queued, so a later SetDependencyStatus affects
        // only later checks.
        std::lock_guard lock(mutex_);
        status = status_;
    }
    checks_.Run([status] { return status; }, std::move(onDone));
}

void AnalyticsRecorder::Start() {
    std::lock_guard lock(mutex_);
    ++starts_;
}

bool AnalyticsRecorder::IsStarted() const {
    std::lock_guard lock(mutex_);
    return starts_ > 0;
}

std::vector<AnalyticsEvent> AnalyticsRecorder::Events() const {
    // Returns a copy made under the lock, so a test can read it while other threads go on logging.
    std::lock_guard lock(mutex_);
    return events_;
}

void AnalyticsRecorder::Clear() {
    // Only the events go; the start count and the status stay as they were.
    std::lock_guard lock(mutex_);
    events_.clear();
}

int AnalyticsRecorder::StartCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

void AnalyticsRecorder::SetDependencyStatus(DependencyStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

}  // namespace engine
