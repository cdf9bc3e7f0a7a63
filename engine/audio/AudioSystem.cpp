// The per-runtime audio model: advances sources after each frame, hands the heard voices to the
// backend, and keeps the listener's volume and pause.
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioState.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// Runtimes and their audio models. The frame hook holds the model, so it dies with its runtime and a
// later runtime at the same address finds an expired entry and starts clean.
std::vector<std::pair<Runtime*, std::weak_ptr<AudioState>>>& Models() {
    static std::vector<std::pair<Runtime*, std::weak_ptr<AudioState>>> models;
    return models;
}

}  // namespace

// Finds or creates the model of a runtime. The list holds weak pointers and the frame hook holds
// the owning one, so the list never keeps a model alive.
std::shared_ptr<AudioState> AudioState::For(Runtime& rt) {
    auto& models = Models();
    // Must come before the search: a dead runtime's entry could match a new runtime at the same
    // address, and lock() would then return null.
    std::erase_if(models, [](const auto& m) { return m.second.expired(); });
    for (auto& [r, w] : models) {
        if (r == &rt)
            return w.lock();
    }
    auto state = std::make_shared<AudioState>();
    state->runtime = &rt;
    // The lambda's copy of the pointer is what keeps the model alive after the caller drops its
    // own.
    rt.AddStageHook(FrameStage::AfterFrame, [state] { state->Step(); });
    models.emplace_back(&rt, state);
    return state;
}

std::shared_ptr<AudioState> AudioState::Current() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? For(*rt) : nullptr;
}

// True inside a frame whose audio step has not begun. A voice started in frame 7 before its step
// is fresh: that step clears the flag and frame 8's step is the first to move it. The initial
// value of lastStepFrame is the largest integer, so no early frame looks already stepped.
bool AudioState::StartsFresh() const {
    return runtime->InFrame() && lastStepFrame != runtime->clock().frameCount;
}

void AudioState::Step() {
    lastStepFrame = runtime->clock().frameCount;
    // Unscaled time keeps sound at its normal speed when game time is slowed or stopped.
    double dt = runtime->clock().unscaledDeltaTime;
    // Sources may stop or destroy others from nowhere here, but registration changes only null entries.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (AudioSource* s = sources[i])
            s->Advance(dt, listenerPaused);
    }
    // Must come before the loop below, which uses each pointer without a null check.
    std::erase(sources, nullptr);

    std::vector<AudioVoice> voices;
    for (AudioSource* s : sources) {
        float pitch = s->EffectivePitch();
        float volume = s->EffectiveVolume();
        if (s->mainState_ == AudioSource::Voice::Playing && s->clip_) {
            voices.push_back({s, s->clip_.get(), s->mainId_, s->mainPosition_, pitch, volume, s->priority_,
                              s->loop_, false});
        }
        for (const auto& shot : s->oneShots_) {
            if (!shot.clip)
                continue;
            voices.push_back({s, shot.clip.get(), shot.id, shot.position, pitch, volume * shot.volumeScale,
                              s->priority_, false, true});
        }
    }
    // Counted before the cut, so it includes voices that the limit leaves unheard.
    playingVoices = static_cast<int>(voices.size());
    // Stability keeps equal priorities in registration order, so the same voices survive the cut
    // from frame to frame. With a limit of 2, priorities 128, 0, 128 keep the 0 and the first 128.
    std::stable_sort(voices.begin(), voices.end(),
                     [](const AudioVoice& a, const AudioVoice& b) { return a.priority < b.priority; });
    if (static_cast<int>(voices.size()) > maxVoices)
        voices.resize(static_cast<std::size_t>(std::max(0, maxVoices)));
    backend->Mix(voices, dt);
}

// ---- silent backend ----

void SilentBackend::Mix(const std::vector<AudioVoice>& voices, double seconds) {
    ++mixCalls;
    // Each call is rounded on its own: 1/60 s adds 800 frames.
    framesMixed += static_cast<std::uint64_t>(std::llround(seconds * 48000.0));
    std::vector<std::uint64_t> now;
    now.reserve(voices.size());
    for (const AudioVoice& v : voices) {
        // An id absent from the previous call counts as a start. Ids are compared because one
        // source can have several voices.
        if (std::find(heard_.begin(), heard_.end(), v.id) == heard_.end())
            ++voicesStarted;
        now.push_back(v.id);
    }
    // Replaces the old set, so a voice missing from this call counts as new if it returns.
    heard_ = std::move(now);
    lastVoices = voices;
}

// ---- Audio ----

void Audio::Install(Runtime& rt) {
    AudioState::For(rt);
}

// Null restores the silent backend, so the model always has one to call. The old backend is
// destroyed here, so do not hold a reference from Backend() across this call.
void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend)
        backend = std::make_unique<SilentBackend>();
    AudioState::For(Runtime::Current())->backend = std::move(backend);
}

AudioBackend& Audio::Backend() {
    return *AudioState::For(Runtime::Current())->backend;
}

void Audio::SetMaxVoices(int count) {
    // A negative count becomes 0, which sends no voices to the backend while the sources still
    // advance.
    AudioState::For(Runtime::Current())->maxVoices = std::max(0, count);
}

int Audio::MaxVoices() {
    return AudioState::For(Runtime::Current())->maxVoices;
}

int Audio::PlayingVoices() {
    return AudioState::For(Runtime::Current())->playingVoices;
}

// ---- listener ----

float AudioListener::volume() {
    // Without a current runtime the getters report full volume and no pause, and the setters do
    // nothing.
    auto s = AudioState::Current();
    return s ? s->listenerVolume : 1.0f;
}

void AudioListener::SetVolume(float volume) {
    // NaN becomes full volume because std::clamp would let it through.
    if (auto s = AudioState::Current())
        s->listenerVolume = std::clamp(std::isnan(volume) ? 1.0f : volume, 0.0f, 1.0f);
}

bool AudioListener::pause() {
    auto s = AudioState::Current();
    return s && s->listenerPaused;
}

void AudioListener::SetPause(bool paused) {
    if (auto s = AudioState::Current())
        s->listenerPaused = paused;
}

// ---- registration ----

void RegisterAudioTypes() {
    TypeRegistry::Register<AudioClip>();
    TypeRegistry::Register<AudioMixer>();
    TypeRegistry::Register<AudioSource>();
    Resources::RegisterLoader(
        "sound", [](const nlohmann::json& doc, const std::string& path) -> std::unique_ptr<Asset> {
            // As the resource loader shows it: with ".json" when the path names no extension.
            auto slash = path.find_last_of('/');
            // The search for a dot starts after the last slash, so a dotted folder does not count:
            // "a.b/beep" is shown as "a.b/beep.json", while "sfx/beep.json" stays as it is.
            bool hasExtension =
                path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
            std::string shown = hasExtension ? path : path + ".json";
            return SynthesizeSound(doc, shown);
        });
}

}  // namespace engine
