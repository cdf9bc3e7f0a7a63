// The audio module of a runtime: the sources that are enabled, the listener's volume and pause, and
// the backend that mixes what is heard. After each frame it advances every source by the frame's real
// time and hands the heard voices to the backend.
#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/RuntimeModule.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Runtime;

class AudioModule final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Audio;
    static constexpr const char* kName = "audio";

    explicit AudioModule(Runtime& rt);
    ~AudioModule() override;

    // Sources register while enabled (an unregistered one leaves a null entry, compacted after a step).
    void Add(AudioSource* source);
    void Remove(AudioSource* source);
    // Room in the list for a prepared source not yet registered, so that waking it in play allocates
    // nothing; given back when it registers or goes.
    void KeepRoom();
    void ForgetRoom();
    // A voice started now advances from the next audio step on (or from this one, between frames).
    bool StartsFresh() const;
    std::uint64_t NextVoiceId() { return nextVoiceId_++; }
    // One step: every source advances, the heard voices go to the backend.
    void Step();

    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentBackend>();
    float listenerVolume = 1;
    bool listenerPaused = false;
    int maxVoices = 32;
    int playingVoices = 0;
    // The master bus the heard voices pass on their way to the backend.
    MixBus bus;

  private:
    Runtime& runtime_;
    int stageHook_ = 0;
    std::vector<AudioSource*> sources_;
    std::size_t awaitingRoom_ = 0;
    std::vector<AudioVoice> voices_;  // this step's, kept so a frame allocates nothing
    std::uint64_t nextVoiceId_ = 1;
    std::uint64_t lastStepFrame_ = ~0ull;
};

}  // namespace engine
