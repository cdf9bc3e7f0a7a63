// The marketing attribution service: named events with string parameters. Backends:
// DesktopAttribution (JSON lines in the data directory) and AttributionRecorder (tests).
#pragma once

#include "engine/services/EventParameters.h"
#include "engine/services/JsonLineFile.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct AttributionEvent {
    std::string eventType;
    AttributionParameters parameters;
    bool operator==(const AttributionEvent&) const = default;
};

class Attribution {
  public:
    virtual ~Attribution() = default;
    virtual void TrackEvent(std::string eventType, AttributionParameters parameters) = 0;
};

// Appends {"time": ISO-8601 UTC, "event": type, "params": {name: string value, ...}} per event to a
// file (by default attribution.jsonl in the data directory).
class DesktopAttribution : public Attribution {
  public:
    DesktopAttribution();
    explicit DesktopAttribution(std::filesystem::path file);

    void TrackEvent(std::string eventType, AttributionParameters parameters) override;
    const std::filesystem::path& Path() const { return file_.Path(); }

  private:
    JsonLineFile file_;
};

class AttributionRecorder : public Attribution {
  public:
    AttributionRecorder() { events_.reserve(256); }  // a level's events are recorded without allocating
    void TrackEvent(std::string eventType, AttributionParameters parameters) override;
    std::vector<AttributionEvent> Events() const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<AttributionEvent> events_;
};

}  // namespace engine
