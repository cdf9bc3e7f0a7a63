// The audio backend that plays the model's heard voices on OpenAL Soft: one AL buffer per clip (made
// on first play), a fixed pool of AL sources, a voice keeping its source while it is heard. Pitch,
// volume and looping follow the model every frame; a voice that is no longer heard stops; voices of
// sources held by the listener's pause are paused with it.
#pragma once

#include "engine/audio/AudioBackend.h"

#include "engine/audio/OpenAlLibrary.h"

#include <array>
#include <memory>
#include <unordered_map>

namespace engine {

struct AlContext;
struct ObjectSlot;

class OpenAlBackend : public AudioBackend {
  public:
    static constexpr int kSources = 32;

    explicit OpenAlBackend(std::shared_ptr<AlContext> context);
    ~OpenAlBackend() override;

    std::string_view name() const override { return "openal"; }
    void Mix(const std::vector<AudioVoice>& voices, double seconds) override;
    // Voices holding an AL source now.
    int activeSources() const;

  private:
    struct Slot {
        ALuint source = 0;
        std::uint64_t voice = 0;  // 0: free
        std::uint64_t stamp = 0;
        bool paused = false;
    };
    struct Buffer {
        ALuint id = 0;
        std::weak_ptr<ObjectSlot> alive;
    };
    ALuint BufferOf(const AudioClip& clip);
    Slot* SlotOf(std::uint64_t voice);
    void Start(Slot& slot, const AudioVoice& v);
    void Update(Slot& slot, const AudioVoice& v, bool held);

    std::shared_ptr<AlContext> context_;
    std::array<Slot, kSources> slots_{};
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::uint64_t stamp_ = 0;
};

// The device and context an OpenAL backend plays on, shared by the device module and the backend so
// neither outlives the other's use of it.
struct AlContext {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    ~AlContext();
};

}  // namespace engine
