// The audio module of a runtime: advances the enabled sources after each frame and hands the heard
// voices, highest priority first and at most the voice limit, through the master bus to the backend.
#include "engine/audio/AudioModule.h"

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

AudioModule::AudioModule(Runtime& rt) : runtime_(rt) {
    stageHook_ = rt.AddStageHook(FrameStage::AfterFrame, [this] { Step(); });
    voices_.reserve(128);  // every source's voices gathered each frame without allocating
}

AudioModule::~AudioModule() {
    runtime_.RemoveStageHook(stageHook_);
}

void AudioModule::Add(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void AudioModule::KeepRoom() {
    ++awaitingRoom_;
    std::size_t wanted = sources_.size() + awaitingRoom_;
    if (sources_.capacity() < wanted)
        sources_.reserve(std::max(wanted, sources_.capacity() * 2));
}

void AudioModule::ForgetRoom() {
    if (awaitingRoom_ > 0)
        --awaitingRoom_;
}

void AudioModule::Remove(AudioSource* source) {
    std::replace(sources_.begin(), sources_.end(), source, static_cast<AudioSource*>(nullptr));
}

bool AudioModule::StartsFresh() const {
    return runtime_.InFrame() && lastStepFrame_ != runtime_.clock().frameCount;
}

void AudioModule::Step() {
    lastStepFrame_ = runtime_.clock().frameCount;
    double dt = runtime_.clock().unscaledDeltaTime;
    // Sources may stop or destroy others from here, but registration changes only null entries.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (AudioSource* s = sources_[i])
            s->Advance(dt, listenerPaused);
    }
    std::erase(sources_, nullptr);

    voices_.clear();
    for (AudioSource* s : sources_)
        s->CollectVoices(voices_);
    playingVoices = static_cast<int>(voices_.size());
    // Highest priority (lowest number) first, in registration order among equals: an insertion sort,
    // stable and free of the temporary buffer a stable sort takes.
    for (std::size_t i = 1; i < voices_.size(); ++i) {
        AudioVoice v = voices_[i];
        std::size_t j = i;
        for (; j > 0 && voices_[j - 1].priority > v.priority; --j)
            voices_[j] = voices_[j - 1];
        voices_[j] = v;
    }
    if (static_cast<int>(voices_.size()) > maxVoices)
        voices_.resize(static_cast<std::size_t>(std::max(0, maxVoices)));
    bus.Process(voices_, dt);
    backend->Mix(voices_, dt);
}

void InstallAudio(Runtime& rt) {
    rt.InstallModule<AudioModule>(rt);
}

}  // namespace engine
