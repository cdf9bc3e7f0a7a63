// Internal: the per-runtime audio model behind AudioSource, AudioListener and Audio.
// Sources register here while enabled; one frame hook advances them all.
#pragma once

#include "engine/audio/AudioSystem.h"

#include <memory>
#include <vector>

namespace engine {

struct AudioState {
    Runtime* runtime = nullptr;
    std::vector<AudioSource*> sources;  // null entries are compacted away after each step
    std::unique_ptr<AudioBackend> backend = std::make_unique<SilentBackend>();
    float listenerVolume = 1;
    bool listenerPaused = false;
    int maxVoices = 32;
    int playingVoices = 0;
    std::uint64_t nextVoiceId = 1;
    std::uint64_t lastStepFrame = ~0ull;

    // The model of rt, made (and hooked into rt's frame) on first use.
    static std::shared_ptr<AudioState> For(Runtime& rt);
    // The model of the current runtime, or null when there is no runtime.
    static std::shared_ptr<AudioState> Current();
    // A voice started now advances from the next audio step on (or from this one, between frames).
    bool StartsFresh() const;
    void Step();
};

}  // namespace engine
