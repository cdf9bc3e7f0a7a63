// One row of the tuning menu: the key's name, a slider and a number field for one stored float. The
// slider shows value / (max - min) and the field slider x (max - min); the minimum is not subtracted
// either way, so a value goes there and back unchanged.
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

#include <optional>
#include <string>

namespace Wrenfold::Brimstack::UI::Settings {

class SliderSetting : public engine::Behaviour {
    BRIM_TYPE(SliderSetting)
  public:
    engine::Ref<engine::Text> titleText;
    engine::Ref<engine::InputField> input;
    engine::Ref<engine::Slider> slider;

    SliderSetting* Initialize(float minValue, float maxValue, std::string name, float value);
    // Stores overrideValue, or the field's number; nothing when the field holds no number.
    std::optional<float> SaveValue(std::optional<float> overrideValue = std::nullopt);
    // Shows value on the slider and in the field without storing it.
    float SetValue(float value);
    // The field's text as a number; nothing (and an error in the log) when it is not one.
    std::optional<float> GetValue() const;
    void OnSliderValueChanged(float value);

    const std::string& key() const { return name_; }
    float min() const { return min_; }
    float max() const { return max_; }

    static void Describe(engine::Fields& f);

  private:
    float Range() const { return max_ - min_; }
    void OnFieldEdited(const std::string& text);

    float min_ = 0;
    float max_ = 1;
    std::string name_;
    bool listening_ = false;
};

// The text a tuning value is shown with (up to 7 significant digits, as floats print by default).
std::string FormatTuning(float value);

}  // namespace Wrenfold::Brimstack::UI::Settings
