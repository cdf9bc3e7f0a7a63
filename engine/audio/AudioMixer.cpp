// Audio mixer parameters.
// Only exposed parameters can be read or set; "pitch" and "volume" scale routed sources.
#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Looks up mixer parameters by exact name and turns down a whole set of voices when their sum
// could get too loud. The two multiplier methods clamp only what they return, so GetFloat still
// gives the stored value. The bus carries its gain from step to step, falling at once and rising
// gradually.
MixerParameter* AudioMixer::Find(std::string_view name) {
    for (auto& p : parameters_) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

const MixerParameter* AudioMixer::Find(std::string_view name) const {
    return const_cast<AudioMixer*>(this)->Find(name);
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    MixerParameter* p = Find(name);
    if (!p)
        return false;
    p->value = value;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& out) const {
    const MixerParameter* p = Find(name);
    if (!p)
        return false;
    out = p->value;
    return true;
}

void AudioMixer::ExposeParameter(std::string name, float value) {
    if (MixerParameter* p = Find(name)) {
        p->value = value;
        return;
    }
    parameters_.push_back({std::move(name), value});
}

float AudioMixer::PitchMultiplier() const {
    const MixerParameter* p = Find("pitch");
    // NaN is tested apart because clamp would let it through.
    if (!p || std::isnan(p->value))
        return 1;
    return std::clamp(p->value, 0.0f, 10.0f);
}

float AudioMixer::VolumeMultiplier() const {
    const MixerParameter* p = Find("volume");
    if (!p || std::isnan(p->value))
        return 1;
    return std::clamp(p->value, 0.0f, 1.0f);
}

void AudioMixer::Describe(Fields& f) {
    f.Field("parameters", &AudioMixer::parameters_);
}

void MixBus::Process(std::vector<AudioVoice>& voices, double seconds) {
    float load = 0;
    for (const AudioVoice& v : voices) {
        if (v.clip)
            load += v.clip->peak() * std::clamp(v.volume, 0.0f, 1.0f);
    }
    load_ = load;
    // A load of 1.78 gives 0.89 / 1.78 = 0.5, which brings the sum down to the ceiling.
    const float wanted = load > kCeiling ? kCeiling / load : 1.0f;
    if (wanted <= gain_) {
        gain_ = wanted;  // down at once: the loud step itself must not clip
    } else {
        // Up again smoothly, but never past what this step's voices allow.
        const double t = std::max(0.0, seconds);
        // The exponential makes the rise independent of step length: 0.4 seconds closes about 63%
        // of the gap, taking 0.5 to about 0.82 when 1 is wanted.
        const float k = static_cast<float>(1.0 - std::exp(-t / kReleaseSeconds));
        gain_ = std::min(wanted, gain_ + (wanted - gain_) * k);
        // The curve only approaches its target, so the last thousandth is jumped.
        if (wanted - gain_ < 1e-3f)
            gain_ = wanted;
    }
    if (gain_ >= 1.0f)
        return;
    for (AudioVoice& v : voices)
        v.volume *= gain_;
}

}  // namespace engine
