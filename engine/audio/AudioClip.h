// Audio clips: sample data with a rate and channel count, loaded from content sound recipes
// (see SoundSynth.h) or made in code. Length in seconds follows from the sample count.
#pragma once

#include "engine/core/Asset.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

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

    // Seconds of audio at pitch 1.
    float length() const { return static_cast<float>(lengthSeconds()); }
    double lengthSeconds() const;
    int frequency() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Sample frames (one value per channel each).
    int samples() const;
    const std::vector<float>& data() const;
    std::shared_ptr<const std::vector<float>> sharedData() const { return data_; }
    // The largest absolute sample value (0 for an empty clip), found once when the data is set: the
    // mix bus adds these up to know how loud the heard voices can get together.
    float peak() const { return peak_; }

  private:
    std::shared_ptr<const std::vector<float>> data_;
    int sampleRate_ = 22050;
    int channels_ = 1;
    float peak_ = 0;
};

}  // namespace engine
