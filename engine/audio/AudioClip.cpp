// Audio clip storage and the clips made in code.
// Length follows from the sample frames and the rate.
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Holds a clip's samples either as a finished shared vector or as a pending object that supplies
// them on request. Setting one drops the other, and the accessors check the pending one first.
// Create and Silent end in SetSharedData, which works out the frame count and peak from the
// samples; SetPendingData takes the frame count from its caller, so the length is known without
// asking for samples. Both setters keep rate and channels at 1 or more, because later divisions
// rely on it.
std::unique_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int sampleRate,
                                             int channels) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(std::move(name));
    clip->SetData(std::move(samples), sampleRate, channels);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::Silent(std::string name, double seconds, int sampleRate) {
    // A negative length becomes 0 frames; 0.5 seconds at 22050 gives 11025.
    auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
    return Create(std::move(name), std::vector<float>(frames, 0.0f), sampleRate, 1);
}

void AudioClip::SetData(std::vector<float> samples, int sampleRate, int channels) {
    SetSharedData(std::make_shared<const std::vector<float>>(std::move(samples)), sampleRate, channels);
}

void AudioClip::SetSharedData(std::shared_ptr<const std::vector<float>> samples, int sampleRate,
                              int channels) {
    data_ = std::move(samples);
    pending_.reset();
    sampleRate_ = std::max(1, sampleRate);
    channels_ = std::max(1, channels);
    // Whole frames only: 7 samples in 2 channels count as 3 frames.
    frames_ = data_ ? data_->size() / static_cast<std::size_t>(channels_) : 0;
    peak_ = PeakOf(data());
}

void AudioClip::SetPendingData(std::shared_ptr<PendingSamples> pending, std::size_t frames, int sampleRate,
                               int channels) {
    data_.reset();
    pending_ = std::move(pending);
    sampleRate_ = std::max(1, sampleRate);
    channels_ = std::max(1, channels);
    frames_ = frames;
    peak_ = 0;
}

float AudioClip::PeakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float v : samples)
        peak = std::max(peak, std::isnan(v) ? 0.0f : std::abs(v));
    return peak;
}

float AudioClip::peak() const {
    return pending_ ? pending_->Peak() : peak_;
}

const std::vector<float>& AudioClip::data() const {
    // Static, so the reference returned for a clip without data stays valid.
    static const std::vector<float> kNone;
    if (pending_)
        return *pending_->Get();
    return data_ ? *data_ : kNone;
}

std::shared_ptr<const std::vector<float>> AudioClip::sharedData() const {
    return pending_ ? pending_->Get() : data_;
}

int AudioClip::samples() const {
    return static_cast<int>(frames_);
}

double AudioClip::lengthSeconds() const {
    return static_cast<double>(samples()) / sampleRate_;
}

}  // namespace engine
