// Attribution backends: desktop JSON-lines file and the test recorder.
#include "engine/services/Attribution.h"

#include "engine/services/DataDirectory.h"

namespace engine {

// Records named events with string parameters, either as one JSON line each in a file or in memory
// for tests. The desktop backend writes at once, with no start step or queue, while the recorder
// guards its list with a mutex and hands out copies.
DesktopAttribution::DesktopAttribution() : DesktopAttribution(DataDirectory() / "attribution.jsonl") {}

DesktopAttribution::DesktopAttribution(std::filesystem::path file) : file_(std::move(file)) {}

void DesktopAttribution::TrackEvent(std::string eventType, AttributionParameters parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // Parameters are keys of one object, so a repeated name keeps its first position but takes the
    // last value.
    for (auto& [name, value] : parameters)
        params[name] = value;
    nlohmann::ordered_json line;
    line["time"] = JsonLineFile::Now();
    line["event"] = std::move(eventType);
    line["params"] = std::move(params);
    file_.Append(line);
}

void AttributionRecorder::TrackEvent(std::string eventType, AttributionParameters parameters) {
    std::lock_guard lock(mutex_);
    events_.push_back(AttributionEvent{std::move(eventType), std::move(parameters)});
}

std::vector<AttributionEvent> AttributionRecorder::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void AttributionRecorder::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace engine
