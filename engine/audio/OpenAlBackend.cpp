// OpenAL playback of the model's voices. Clips become 16-bit PCM buffers once; sources are reused.
#include "engine/audio/OpenAlBackend.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"

#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
// The slot may still lock after its object is gone, so the object pointer inside it is tested too.
bool Alive(const std::weak_ptr<ObjectSlot>& w) {
    auto s = w.lock();
    return s && s->object;
}
}  // namespace

AlContext::~AlContext() {
    if (context) {
        // A context can't be destroyed while it is current, and the device can only be closed once
        // its context is gone.
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
}

OpenAlBackend::OpenAlBackend(std::shared_ptr<AlContext> context) : context_(std::move(context)) {
    alcMakeContextCurrent(context_->context);
    for (Slot& s : slots_) {
        alGenSources(1, &s.source);
        // Placed relative to the listener at the origin, a source gets no panning or distance
        // falloff, so only the model's volume counts.
        alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s.source, AL_POSITION, 0, 0, 0);
    }
    buffers_.reserve(64);
}

OpenAlBackend::~OpenAlBackend() {
    alcMakeContextCurrent(context_->context);
    for (Slot& s : slots_) {
        alSourceStop(s.source);
        // A buffer attached to a source can't be deleted, so the sources let go before the buffers
        // are freed below.
        alSourcei(s.source, AL_BUFFER, 0);
        alDeleteSources(1, &s.source);
    }
    for (auto& [clip, b] : buffers_)
        alDeleteBuffers(1, &b.id);
}

ALuint OpenAlBackend::BufferOf(const AudioClip& clip) {
    auto [it, fresh] = buffers_.try_emplace(&clip);
    Buffer& b = it->second;
    // Entries are keyed by address, which a new clip can reuse after an old one dies; a dead entry
    // is rebuilt rather than returned.
    if (!fresh && Alive(b.alive))
        return b.id;
    if (!fresh)
        alDeleteBuffers(1, &b.id);
    b.alive = clip.Slot();
    alGenBuffers(1, &b.id);
    const std::vector<float>& data = clip.data();
    std::vector<std::int16_t> pcm(data.size());
    // Clamping first keeps the product within 16 bits: 0.5 becomes 16384, and 1.7 becomes 32767
    // instead of wrapping.
    for (std::size_t i = 0; i < data.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(data[i], -1.0f, 1.0f) * 32767.0f));
    ALenum format = clip.channels() >= 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    if (clip.channels() > 2)
        pcm.clear();  // more than stereo is not played
    alBufferData(b.id, format, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 clip.frequency());
    return b.id;
}

OpenAlBackend::Slot* OpenAlBackend::SlotOf(std::uint64_t voice) {
    for (Slot& s : slots_) {
        if (s.voice == voice)
            return &s;
    }
    return nullptr;
}

void OpenAlBackend::Start(Slot& s, const AudioVoice& v) {
    // OpenAL refuses a new buffer on a playing or paused source.
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, static_cast<ALint>(BufferOf(*v.clip)));
    alSourcei(s.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    double len = v.clip->lengthSeconds();
    // Joins at the model's position, wrapped to the clip: 7.5 s into a 3 s loop starts at 1.5 s.
    // An empty clip starts at 0.
    alSourcef(s.source, AL_SEC_OFFSET, static_cast<float>(len > 0 ? std::fmod(v.position, len) : 0.0));
    s.voice = v.id;
    s.paused = true;  // Update starts it
}

void OpenAlBackend::Update(Slot& s, const AudioVoice& v, bool held) {
    alSourcef(s.source, AL_GAIN, std::clamp(v.volume, 0.0f, 1.0f));
    alSourcei(s.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    // OpenAL accepts only positive pitches, so a pitch near or below zero pauses the source, which
    // keeps its last pitch.
    bool frozen = held || v.pitch < 1e-4f;
    if (!frozen)
        alSourcef(s.source, AL_PITCH, v.pitch);
    // Acts only on a change, because alSourcePlay on a source already playing restarts it from the
    // beginning.
    if (frozen && !s.paused) {
        alSourcePause(s.source);
        s.paused = true;
    } else if (!frozen && s.paused) {
        alSourcePlay(s.source);
        s.paused = false;
    }
}

void OpenAlBackend::Mix(const std::vector<AudioVoice>& voices, double) {
    alcMakeContextCurrent(context_->context);
    ++stamp_;
    bool listenerPaused = AudioListener::pause();
    for (const AudioVoice& v : voices) {
        if (!v.clip || v.clip->samples() == 0)
            continue;
        Slot* s = SlotOf(v.id);
        if (!s) {
            auto free =
                std::find_if(slots_.begin(), slots_.end(), [](const Slot& x) { return x.voice == 0; });
            // With the pool full the voice goes unheard, but is tried again on the next call.
            if (free == slots_.end())
                continue;
            s = &*free;
            Start(*s, v);
        }
        s->stamp = stamp_;
        bool held = listenerPaused && !(v.source && v.source->ignoreListenerPause());
        Update(*s, v, held);
    }
    // Slots not stamped in this call belong to voices that have dropped out, so they are released
    // for reuse.
    for (Slot& s : slots_) {
        if (s.voice != 0 && s.stamp != stamp_) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
            s.voice = 0;
            s.paused = false;
        }
    }
}

// Paused slots count too, since they keep their voice id.
int OpenAlBackend::activeSources() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.voice != 0; }));
}

}  // namespace engine
