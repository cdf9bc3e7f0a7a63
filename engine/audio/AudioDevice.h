// The sound device, an engine module of a runtime (its state lives in the runtime's audio-device
// slot): OpenAL Soft plays what the audio model says is heard. With no device it warns once and the
// model keeps its silent backend, so the game runs on. A loopback device renders into memory instead
// of a sound card (tests measure what the mixer really plays).
#pragma once

#include "engine/core/RuntimeModule.h"

#include <memory>
#include <string>

namespace engine {

class Runtime;
struct AlContext;

class AudioDevice final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::AudioDevice;
    static constexpr const char* kName = "audio device";
    static constexpr int kLoopbackRate = 48000;

    // Opens the default device (or a loopback one) and hands the audio model an OpenAL backend.
    static AudioDevice& Open(Runtime& rt, bool loopback = false);

    AudioDevice() = default;
    ~AudioDevice() override;

    // A device is open and playing the model's voices.
    bool live() const { return context_ != nullptr; }
    const std::string& deviceName() const { return name_; }
    // Holds or resumes all output (the app in the background).
    void SetSuspended(bool suspended);
    // Loopback only: the next `frames` stereo float frames at 48 kHz, interleaved.
    void Render(float* interleaved, int frames);

  private:
    void Start(Runtime& rt, bool loopback);
    std::shared_ptr<AlContext> context_;
    std::string name_;
    bool loopback_ = false;
    bool suspended_ = false;
};

}  // namespace engine
