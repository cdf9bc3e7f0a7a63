// The audio mixer: a content asset with named, exposed parameters that game code sets at run time.
// "pitch" and "volume" are understood by the audio model: they scale every source routed to the mixer.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AudioVoice;

// One exposed parameter and its current value (its content value is the initial one).
struct MixerParameter {
    std::string name;
    float value = 0;
    static void Describe(FieldBuilder<MixerParameter>& f) {
        f.Field("name", &MixerParameter::name).Field("value", &MixerParameter::value);
    }
};

class AudioMixer : public DataAsset {
    BRIM_TYPE(AudioMixer)
  public:
    // False (and nothing changes) when no parameter of that name is exposed.
    bool SetFloat(std::string_view name, float value);
    // False (and out is left alone) when no parameter of that name is exposed.
    bool GetFloat(std::string_view name, float& out) const;
    // Adds (or resets) an exposed parameter; for mixers built in code.
    void ExposeParameter(std::string name, float value);
    const std::vector<MixerParameter>& parameters() const { return parameters_; }

    // The pitch and volume multipliers this mixer applies to its sources (1 when not exposed).
    float PitchMultiplier() const;
    float VolumeMultiplier() const;

    static void Describe(Fields& f);

  private:
    MixerParameter* Find(std::string_view name);
    const MixerParameter* Find(std::string_view name) const;
    std::vector<MixerParameter> parameters_;
};

// The master bus: the gain stage every heard voice passes before the backend sums them. Voices are
// summed at their clips' peaks times their volumes; when that worst case would pass the ceiling, all
// voices are turned down together, at once, so no sample of the sum can clip. When the mix thins
// out again the gain comes back smoothly (a release of `releaseSeconds`), so the level does not jump.
class MixBus {
  public:
    // Just below full scale (-1 dB), room for the backend's own rounding.
    static constexpr float kCeiling = 0.89f;
    static constexpr float kReleaseSeconds = 0.4f;

    // Scales the voices' volumes in place for one audio step of `seconds`. Allocates nothing.
    void Process(std::vector<AudioVoice>& voices, double seconds);
    // The gain applied in the last step (1 when the mix had headroom).
    float gain() const { return gain_; }
    // The loudest the last step's voices could add up to before the gain (sum of peak x volume).
    float load() const { return load_; }

  private:
    float gain_ = 1;
    float load_ = 0;
};

}  // namespace engine
