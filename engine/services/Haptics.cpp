// Haptics backends: desktop JSON-lines file and the test recorder.
#include "engine/services/Haptics.h"

#include "engine/services/DataDirectory.h"

#include <cstdio>

namespace engine {

// Writes each vibration as a JSON line or records its length in memory. Both DoVibrate versions
// are reached through Haptics::Vibrate, which has already dropped calls made while switched off
// and lengths of zero or less.
DesktopHaptics::DesktopHaptics() : DesktopHaptics(DataDirectory() / "haptics.jsonl") {}

DesktopHaptics::DesktopHaptics(std::filesystem::path file) : file_(std::move(file)) {}

void DesktopHaptics::DoVibrate(int milliseconds) {
    // Written into a buffer on the stack: a vibration in play builds no strings.
    char time[JsonLineFile::kTimeLength + 1];
    JsonLineFile::FormatNow(time);
    char line[128];
    int n =
        std::snprintf(line, sizeof line, R"({"time":"%s","event":"vibrate","params":{"milliseconds":%d}})",
                      time, milliseconds);
    file_.AppendText(std::string_view(line, static_cast<std::size_t>(n)));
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
