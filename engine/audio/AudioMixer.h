// The audio mixer: a content asset with named, exposed parameters that game code sets at run time.
// "pitch" and "volume" are understood by the audio model: they scale every source routed to the mixer.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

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

}  // namespace engine
