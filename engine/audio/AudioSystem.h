// The audio model of a runtime: which sources play, the listener's state, and the backend that mixes
// what is heard. Installed lazily by the first source of a runtime (a new Runtime starts clean);
// the silent backend is the default and counts what it would have mixed.
#pragma once

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;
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
};

class Audio {
  public:
    // Sets up the audio model of rt (idempotent).
    static void Install(Runtime& rt);
    // Replaces the backend of the current runtime's audio model.
    static void SetBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend& Backend();
    // Voices mixed at once; the rest play on unheard (and still finish on time).
    static void SetMaxVoices(int count);
    static int MaxVoices();
    // Every voice sounding after the last frame, heard or not.
    static int PlayingVoices();
};

inline void InstallAudio(Runtime& rt) {
    Audio::Install(rt);
}
// Registers the audio component and asset types and the "sound" content loader.
void RegisterAudioTypes();

}  // namespace engine
