// Recording a run as it is played (--record FILE) and playing a recording again headless
// (--replay FILE), checked frame by frame against the run it was made from.
#pragma once

#include "app/RecordedRun.h"

#include "engine/core/Runtime.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace brimstack {

struct Options;

// The check bytes of the game's state after a frame (see recorded::kCheckNames).
std::array<std::uint8_t, recorded::kChecks> TakeChecks();

class RunRecorder {
  public:
    // `runner` names how the run is driven ("scene", "levels" or "window"). Made before the game's
    // first scene starts, so it keeps the settings store as it was.
    RunRecorder(const Options& o, std::string runner);
    // Writes the header once the runtime runs its first scene and starts reading the input; false
    // with `error` when the file cannot be written.
    bool Attach(engine::Runtime& rt, const std::string& path, std::string& error);
    // The frame time the frame is to run with (a window's rounded to whole microseconds, which the
    // file holds exactly).
    double BeforeFrame(double dt);
    void AfterFrame();
    // The run's summary line, as printed; the file is complete after this.
    void Finish(const std::string& summary);
    // A complete recording of the run so far, ending with `summary` (the summary as of the last
    // frame), written to `to` while the run goes on recording. Empty on success, else why not.
    std::string CopyTo(const std::filesystem::path& to, const std::string& summary);
    long frames() const { return frames_; }
    // The content version the recording carries (fingerprinted once, when the recorder is made).
    const std::string& content() const { return content_; }

  private:
    void Tap();

    engine::Runtime* rt_ = nullptr;
    std::string content_;
    nlohmann::json header_;
    recorded::Writer writer_;
    recorded::Frame frame_;
    std::array<recorded::Pointer, recorded::kMaxPointers> last_{};  // each pointer as last written
    int lastCount_ = 0;
    std::array<int, recorded::kMaxKeys> lastKeys_{};  // -1 unknown, else 0 up / 1 down
    int lastWidth_ = 0, lastHeight_ = 0;
    long frames_ = 0;
    bool window_ = false;
};

// Plays the recording --replay names, headless, and prints its summary; 0 when the replay matched its
// recording, 5 when it departed (where, on stderr), 1 when the file is refused.
int RunReplay(const Options& o);

}  // namespace brimstack
