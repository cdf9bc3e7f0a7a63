// Audio clips: sample data with a rate and channel count, loaded from content sound recipes
// (see SoundSynth.h) or made in code. Length in seconds follows from the sample count.
#pragma once

#include "engine/core/Asset.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

// Samples made later (a sound recipe rendered on a worker thread). Get() returns them, waiting for
// the worker or making them itself when it has not started on them yet; callable from any thread.
class PendingSamples {
  public:
    virtual ~PendingSamples() = default;
    virtual const std::shared_ptr<const std::vector<float>>& Get() = 0;
    // The largest absolute sample value of what Get() returns.
    virtual float Peak() = 0;
};

class AudioClip : public Asset {
    BRIM_TYPE(AudioClip)
  public:
    AudioClip() = default;
    // A clip made in code; samples are interleaved when channels > 1.
    static std::unique_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int sampleRate,
                                             int channels = 1);
    // A silent clip of the given length (tests and placeholders built in code).
    static std::unique_ptr<AudioClip> Silent(std::string name, double seconds, int sampleRate = 22050);

    void SetData(std::vector<float> samples, int sampleRate, int channels = 1);
    // Samples shared read-only with other clips (the synthesised ones, made once per process).
    void SetSharedData(std::shared_ptr<const std::vector<float>> samples, int sampleRate, int channels = 1);
    // Samples still being made: the clip's length is known now, its samples when first asked for.
    void SetPendingData(std::shared_ptr<PendingSamples> pending, std::size_t frames, int sampleRate,
                        int channels = 1);

    // Seconds of audio at pitch 1.
    float length() const { return static_cast<float>(lengthSeconds()); }
    double lengthSeconds() const;
    int frequency() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Sample frames (one value per channel each).
    int samples() const;
    // The samples (waiting for them when they are still being made).
    const std::vector<float>& data() const;
    std::shared_ptr<const std::vector<float>> sharedData() const;
    // The largest absolute sample value (0 for an empty clip), found once when the data is set (or
    // made): the mix bus adds these up to know how loud the heard voices can get together.
    float peak() const;

    // The largest absolute value of samples (NaN counted as 0).
    static float PeakOf(const std::vector<float>& samples);

  private:
    std::shared_ptr<const std::vector<float>> data_;
    std::shared_ptr<PendingSamples> pending_;
    std::size_t frames_ = 0;
    int sampleRate_ = 22050;
    int channels_ = 1;
    float peak_ = 0;
};

}  // namespace engine
