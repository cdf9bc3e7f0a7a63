// Haptics backends: desktop JSON-lines file and the test recorder.
#include "engine/services/Haptics.h"

#include "engine/services/DataDirectory.h"

namespace engine {

// Writes each vibration as a JSON line or records its length in memory. Both DoVibrate versions
// are reached through Haptics::Vibrate, which has already dropped calls made while switched off
// and lengths of zero or less.
DesktopHaptics::DesktopHaptics() : DesktopHaptics(DataDirectory() / "haptics.jsonl") {}

DesktopHaptics::DesktopHaptics(std::filesystem::path file) : file_(std::move(file)) {}

void DesktopHaptics::DoVibrate(int milliseconds) {
    nlohmann::ordered_json line;
    line["time"] = JsonLineFile::Now();
    line["event"] = "vibrate";
    // The nested braces form an object, because the inner pair starts with a string: 40 gives
    // {"milliseconds":40}.
    line["params"] = {{"milliseconds", milliseconds}};
    file_.Append(line);
}

std::vector<int> HapticsRecorder::Vibrations() const {
    std::lock_guard lock(mutex_);
    return vibrations_;
}

void HapticsRecorder::Clear() {
    std::lock_guard lock(mutex_);
    // clear() keeps the vector's capacity, so the space reserved in the constructor serves the
    // next recording too.
    vibrations_.clear();
}

void HapticsRecorder::DoVibrate(int milliseconds) {
    std::lock_guard lock(mutex_);
    vibrations_.push_back(milliseconds);
}

}  // namespace engine
