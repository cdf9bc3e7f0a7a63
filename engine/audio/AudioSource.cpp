// Audio source playback state: the main voice and overlapping one-shots, advanced by the audio model.
// Voices started inside a frame begin advancing with the next one.
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioModule.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Floating sums of frame times land a hair short of a clip's end; this much counts as the end.
constexpr double kEndSlack = 1e-7;
}  // namespace

// Keeps the playback state of one main voice and a list of one-shots, and registers the source
// with the audio module while it is enabled. Play and PlayOneShot only record a voice; the
// module's step then calls Advance to move positions and drop finished voices, and CollectVoices
// to append what is still sounding. Pitch, volume, mixer and listener settings are read afresh in
// each step, so changes reach voices already playing.
AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    // The module keeps raw pointers, so its entry must be cleared before this object goes. Room
    // still held by a source that never registered is given back as well.
    Unregister();
    if (roomIn_)
        roomIn_->ForgetRoom();
}

void AudioSource::Register() {
    if (module_)
        return;
    module_ = &RequireModule<AudioModule>();
    module_->Add(this);
    // Being in the list now, the source no longer needs its reserved place; clearing the pointer
    // keeps the destructor from giving it back twice.
    if (roomIn_) {
        roomIn_->ForgetRoom();
        roomIn_ = nullptr;
    }
}

void AudioSource::Unregister() {
    if (module_)
        module_->Remove(this);
    module_ = nullptr;
}

void AudioSource::OnPrepare() {
    oneShots_.reserve(4);  // a few at once play without allocating
    // A source waking in play joins the module's list in room kept now.
    Runtime* rt = Runtime::TryCurrent();
    // OnEnable calls this again, so the checks make sure a source is counted for room only once.
    if (!module_ && !roomIn_ && rt) {
        roomIn_ = rt->FindModule<AudioModule>();
        if (roomIn_)
            roomIn_->KeepRoom();
    }
}

void AudioSource::OnEnable() {
    OnPrepare();
    Register();
    if (playOnCreate_ && clip_)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
    Unregister();
}

void AudioSource::OnDestroy() {
    Unregister();
}

std::string AudioSource::Where() const {
    return gameObject() ? " on '" + gameObject()->Path() + "'" : std::string();
}

bool AudioSource::CanPlay() const {
    if (isActiveAndEnabled())
        return true;
    Log::Warning("Can not play a disabled audio source" + Where());
    return false;
}

void AudioSource::Play() {
    if (!CanPlay())
        return;
    // Play uses module_ below, so the source has to be registered by this point.
    Register();
    if (!clip_) {
        // Nothing to play; like a device, the source is simply silent.
        mainState_ = Voice::Stopped;
        return;
    }
    mainState_ = Voice::Playing;
    mainPosition_ = 0;
    mainFresh_ = module_->StartsFresh();
    // Each start takes a new id, so a restarted voice can be told from the one it replaces.
    mainId_ = module_->NextVoiceId();
}

void AudioSource::Stop() {
    mainState_ = Voice::Stopped;
    mainPosition_ = 0;
    oneShots_.clear();
}

void AudioSource::Pause() {
    // Only a playing main voice can pause; a stopped one stays stopped, and one-shots carry on.
    if (mainState_ == Voice::Playing)
        mainState_ = Voice::Paused;
}

void AudioSource::UnPause() {
    if (mainState_ == Voice::Paused)
        mainState_ = Voice::Playing;
}

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale) {
    if (!clip) {
        Log::Warning("PlayOneShot was called without a clip" + Where());
        return;
    }
    if (!CanPlay())
        return;
    Register();
    OneShot shot;
    shot.clip = Ref<AudioClip>(const_cast<AudioClip*>(clip));
    // A negative scale becomes silence; there is no upper limit here.
    shot.volumeScale = std::max(0.0f, volumeScale);
    shot.fresh = module_->StartsFresh();
    shot.id = module_->NextVoiceId();
    oneShots_.push_back(std::move(shot));
}

bool AudioSource::isPlaying() const {
    if (mainState_ == Voice::Playing)
        return true;
    return !oneShots_.empty();
}

void AudioSource::SetTime(float seconds) {
    double length = clip_ ? clip_->lengthSeconds() : 0;
    // Without a clip the length is 0, so the position becomes 0 too.
    mainPosition_ = std::clamp(static_cast<double>(seconds), 0.0, length);
}

void AudioSource::SetClip(const AudioClip* clip) {
    // Setting the same clip again leaves the main voice playing where it is.
    if (clip == clip_.get())
        return;
    // The main voice stops with its clip; one-shots carry their own clips and play on.
    mainState_ = Voice::Stopped;
    mainPosition_ = 0;
    clip_ = Ref<AudioClip>(const_cast<AudioClip*>(clip));
}

void AudioSource::SetPitch(float pitch) {
    // clamp would pass NaN on, so it is replaced by normal pitch first.
    pitch_ = std::isnan(pitch) ? 1.0f : std::clamp(pitch, -3.0f, 3.0f);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPriority(int priority) {
    priority_ = std::clamp(priority, 0, 256);
}

float AudioSource::EffectivePitch() const {
    // The limit of 3 applies before the mixer, whose multiplier goes up to 10, so the result can
    // reach 30.
    float p = std::min(std::abs(pitch_), 3.0f);
    if (const AudioMixer* m = mixer_.get())
        p *= m->PitchMultiplier();
    return std::isnan(p) ? 0.0f : p;
}

float AudioSource::EffectiveVolume() const {
    if (mute_)
        return 0;
    float v = std::clamp(volume_, 0.0f, 1.0f);
    if (const AudioMixer* m = mixer_.get())
        v *= m->VolumeMultiplier();
    // The listener's volume counts only while the source is registered, as it is read through the
    // module.
    if (module_)
        v *= module_->listenerVolume;
    return v;
}

void AudioSource::CollectVoices(std::vector<AudioVoice>& out) const {
    float pitch = EffectivePitch();
    float volume = EffectiveVolume();
    // A paused main voice is left out, so it takes no place under the voice limit, but keeps its
    // position for UnPause.
    if (mainState_ == Voice::Playing && clip_)
        out.push_back({this, clip_.get(), mainId_, mainPosition_, pitch, volume, priority_, loop_, false});
    for (const auto& shot : oneShots_) {
        if (shot.clip) {
            out.push_back({this, shot.clip.get(), shot.id, shot.position, pitch, volume * shot.volumeScale,
                           priority_, false, true});
        }
    }
}

void AudioSource::Advance(double seconds, bool listenerPaused) {
    bool held = listenerPaused && !ignoreListenerPause_;
    // A held source gets a step of 0 rather than an early return, so empty clips are still stopped
    // and fresh marks still cleared.
    double step = held ? 0.0 : seconds * EffectivePitch();
    if (mainState_ == Voice::Playing) {
        const AudioClip* c = clip_.get();
        double length = c ? c->lengthSeconds() : 0;
        // Handled first because the fmod below would give NaN for a length of 0.
        if (length <= 0) {
            mainState_ = Voice::Stopped;
            mainPosition_ = 0;
        } else if (mainFresh_) {
            // The first step only clears the mark, so a voice started during a frame is not
            // charged for that frame's time.
            mainFresh_ = false;
        } else {
            mainPosition_ += step;
            if (mainPosition_ >= length - kEndSlack) {
                if (loop_) {
                    // The overshoot is kept so loops stay in time: a 1 second clip at 0.9 moved by
                    // 0.25 reaches 1.15 and continues at 0.15.
                    mainPosition_ = std::fmod(mainPosition_, length);
                    // A position within the slack but still below the length passes through fmod
                    // unchanged, so it is set to the start here.
                    if (mainPosition_ >= length - kEndSlack)
                        mainPosition_ = 0;
                } else {
                    mainState_ = Voice::Stopped;
                    mainPosition_ = 0;
                }
            }
        }
    }
    // One-shots move on whether the main voice is playing, paused or stopped.
    for (OneShot& shot : oneShots_) {
        if (shot.fresh) {
            shot.fresh = false;
            continue;
        }
        shot.position += step;
    }
    // Removal waits until the loop is done, since erasing would shift the elements being walked.
    // Finished shots are gone before the module collects voices.
    std::erase_if(oneShots_, [](const OneShot& shot) {
        const AudioClip* c = shot.clip.get();
        return !c || shot.position >= c->lengthSeconds() - kEndSlack;
    });
}

void AudioSource::Describe(Fields& f) {
    // Pitch, volume and priority are listed with their setters, which hold the range limits; the
    // others have no range to keep.
    f.Field("clip", &AudioSource::clip_)
        .Field("loop", &AudioSource::loop_)
        .Property("pitch", &AudioSource::pitch, &AudioSource::SetPitch)
        .Property("volume", &AudioSource::volume, &AudioSource::SetVolume)
        .Field("mute", &AudioSource::mute_)
        .Property("priority", &AudioSource::priority, &AudioSource::SetPriority)
        .Field("playOnCreate", &AudioSource::playOnCreate_)
        .Field("mixer", &AudioSource::mixer_)
        .Field("ignoreListenerPause", &AudioSource::ignoreListenerPause_);
}

}  // namespace engine
