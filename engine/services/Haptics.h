// The haptics service: vibrate for a number of milliseconds, with a global on/off flag (on by
// default). Backends: DesktopHaptics (JSON lines in the data directory) and HapticsRecorder (tests).
#pragma once

#include "engine/services/JsonLineFile.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace engine {

class Haptics {
  public:
    virtual ~Haptics() = default;

    // Does nothing while switched off, or for a length that is not positive.
    void Vibrate(int milliseconds) {
        if (!IsEnabled() || milliseconds <= 0)
            return;
        DoVibrate(milliseconds);
    }
    void SetEnabled(bool enabled) { enabled_.store(enabled); }
    bool IsEnabled() const { return enabled_.load(); }

  protected:
    // One vibration that is to happen now.
    virtual void DoVibrate(int milliseconds) = 0;

  private:
    std::atomic<bool> enabled_{true};
};

// Appends {"time": ISO-8601 UTC, "event": "vibrate", "params": {"milliseconds": n}} per vibration
// to a file (by default haptics.jsonl in the data directory).
class DesktopHaptics : public Haptics {
  public:
    DesktopHaptics();
    explicit DesktopHaptics(std::filesystem::path file);
    const std::filesystem::path& Path() const { return file_.Path(); }

  protected:
    void DoVibrate(int milliseconds) override;

  private:
    JsonLineFile file_;
};

// Records the length of each vibration that happened.
class HapticsRecorder : public Haptics {
  public:
    HapticsRecorder() { vibrations_.reserve(1024); }  // a level's pulses are recorded without allocating
    std::vector<int> Vibrations() const;
    void Clear();

  protected:
    void DoVibrate(int milliseconds) override;

  private:
    mutable std::mutex mutex_;
    std::vector<int> vibrations_;
};

}  // namespace engine
