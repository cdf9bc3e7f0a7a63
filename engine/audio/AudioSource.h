// Audio sources: play a clip (looping or once) and any number of overlapping one-shots. The audio
// model advances every playing voice after each frame by the real frame time times its pitch (and
// its mixer's "pitch"), so isPlaying() follows clip length and pitch exactly, headless or not.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioModule;
struct AudioVoice;

class AudioSource : public Component {
    BRIM_TYPE(AudioSource)
  public:
    AudioSource();
    ~AudioSource() override;

    // The main voice restarts from the beginning; a disabled source logs a warning and stays silent.
    void Play();
    // Stops the main voice and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // Plays clip once beside whatever else plays on this source; plays of one frame all sound.
    void PlayOneShot(const AudioClip* clip, float volumeScale = 1);

    // The main voice or a one-shot is sounding (not paused).
    bool isPlaying() const;
    bool isPaused() const { return mainState_ == Voice::Paused; }
    // Seconds into the main voice's clip.
    float time() const { return static_cast<float>(mainPosition_); }
    void SetTime(float seconds);
    int activeOneShots() const { return static_cast<int>(oneShots_.size()); }

    AudioClip* clip() const { return clip_.get(); }
    // Changing the clip stops the main voice (one-shots play on).
    void SetClip(const AudioClip* clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // -3..3; negative pitches play at their magnitude (clips are not played backwards).
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    // 0 is the highest priority, 256 the lowest; when voices run short the lowest are not mixed.
    int priority() const { return priority_; }
    void SetPriority(int priority);
    bool playOnCreate() const { return playOnCreate_; }
    void SetPlayOnCreate(bool play) { playOnCreate_ = play; }
    AudioMixer* mixer() const { return mixer_.get(); }
    void SetMixer(AudioMixer* mixer) { mixer_ = Ref<AudioMixer>(mixer); }
    bool ignoreListenerPause() const { return ignoreListenerPause_; }
    void SetIgnoreListenerPause(bool ignore) { ignoreListenerPause_ = ignore; }

    // Playback rate and loudness after the mixer and the listener (0 when muted).
    float EffectivePitch() const;
    float EffectiveVolume() const;

    void OnPrepare() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Describe(Fields& f);

  private:
    // Where the source is, for messages; whether it may play now (warns when not).
    std::string Where() const;
    bool CanPlay() const;
    friend class AudioModule;
    struct Voice {
        enum State { Stopped, Playing, Paused };
    };
    struct OneShot {
        Ref<AudioClip> clip;
        float volumeScale = 1;
        double position = 0;
        bool fresh = true;  // started this frame: does not advance until the next
        std::uint64_t id = 0;
    };
    // Moves every voice on by `seconds` of real time; called by the audio module.
    void Advance(double seconds, bool listenerPaused);
    // Appends the voices sounding now (the main one, then the one-shots).
    void CollectVoices(std::vector<AudioVoice>& out) const;
    void Register();
    void Unregister();

    Ref<AudioClip> clip_;
    bool loop_ = false;
    float pitch_ = 1;
    float volume_ = 1;
    bool mute_ = false;
    int priority_ = 128;
    bool playOnCreate_ = true;
    Ref<AudioMixer> mixer_;
    bool ignoreListenerPause_ = false;

    Voice::State mainState_ = Voice::Stopped;
    double mainPosition_ = 0;
    bool mainFresh_ = false;
    std::uint64_t mainId_ = 0;
    std::vector<OneShot> oneShots_;
    AudioModule* module_ = nullptr;  // while registered (the module outlives every running source)
    AudioModule* roomIn_ = nullptr;  // prepared, not yet registered: the module keeps room for it
};

}  // namespace engine
