// What the audio module hands to a backend after each frame (the voices that are heard), and the
// silent backend: it mixes nothing and counts what it would have mixed, for tests and headless runs.
#pragma once

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource;

// One sounding voice as the backend sees it after a frame.
struct AudioVoice {
    const AudioSource* source = nullptr;
    const AudioClip* clip = nullptr;
    std::uint64_t id = 0;  // stable for the life of the voice
    double position = 0;   // seconds into the clip
    float pitch = 1;
    float volume = 1;  // source x mixer x listener, 0 when muted
    int priority = 128;
    bool loop = false;
    bool oneShot = false;
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;
    // Called once after each frame with the voices that are heard (highest priority first, at most
    // the voice limit) and the real seconds the frame lasted.
    virtual void Mix(const std::vector<AudioVoice>& voices, double seconds) = 0;
};

// Mixes nothing; keeps counts for tests and headless runs.
class SilentBackend : public AudioBackend {
  public:
    std::string_view name() const override { return "silent"; }
    void Mix(const std::vector<AudioVoice>& voices, double seconds) override;

    std::uint64_t mixCalls = 0;
    // Voices that became heard (a voice crowded out and heard again counts again).
    std::uint64_t voicesStarted = 0;
    // Voices in the last Mix call.
    std::vector<AudioVoice> lastVoices;
    // Output sample frames a device at 48 kHz would have produced.
    std::uint64_t framesMixed = 0;

  private:
    std::vector<std::uint64_t> heard_;  // voice ids of the last Mix call
    std::vector<std::uint64_t> now_;    // this call's, kept so a frame allocates nothing
};

}  // namespace engine
