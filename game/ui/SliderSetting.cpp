/*
 * Keeps one stored float in step with a slider and a text field. Initialize reads the number
 * stored under the row's name and fills both widgets; after that each widget's handler updates the
 * other through a silent setter, so a change never bounces back and forth. The field's text is
 * what a save reads, never the slider's position, and nothing is written to the settings store
 * before SaveValue.
 */
#include "game/ui/SliderSetting.h"

#include "engine/core/Fields.h"
#include "engine/core/FloatParse.h"

#include "engine/services/Settings.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace Wrenfold::Brimstack::UI::Settings {

using namespace engine;

std::string FormatTuning(float value) {
    return fmt::format("{:.7g}", value);
}

namespace {
// Leading spaces are skipped, but the number must then run to the end of the text: " 2.5" gives
// 2.5, while "2.5x" gives nothing. Infinities and NaN are refused as well, so they cannot be
// stored from the field.
std::optional<float> ParseTuning(const std::string& text) {
    float v = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin != end && *begin == ' ')
        ++begin;
    auto [stop, ec] = engine::ParseFloat(begin, end, v);
    if (ec != std::errc() || stop != end || !std::isfinite(v))
        return std::nullopt;
    return v;
}
}  // namespace

void SliderSetting::Describe(Fields& f) {
    f.Field("titleText", &SliderSetting::titleText)
        .Field("input", &SliderSetting::input)
        .Field("slider", &SliderSetting::slider);
}

SliderSetting* SliderSetting::Initialize(float minValue, float maxValue, std::string name, float value) {
    name_ = std::move(name);
    if (Text* t = titleText.get())
        t->SetText(name_);
    min_ = minValue;
    max_ = maxValue;
    // Initialize may run again on the same row; the flag keeps a second call from adding each
    // handler twice.
    if (!listening_) {
        listening_ = true;
        if (Slider* s = slider.get())
            s->onValueChanged.AddListener(*this, [this](float v) { OnSliderValueChanged(v); });
        if (InputField* field = input.get())
            field->onEndEdit.AddListener(*this, [this](const std::string& text) { OnFieldEdited(text); });
    }
    float v = engine::Settings::GetFloat(name_, value);
    // With limits 10 and 60 the range is 50, so a stored 25 puts the slider at 0.5 and the handler
    // below writes 0.5 x 50 = 25 into the field.
    float position = Range() != 0 ? v / Range() : 0.0f;
    if (Slider* s = slider.get())
        s->SetValueWithoutNotify(position);
    // The silent setter above raises no event, so the field is filled by calling the handler
    // directly.
    OnSliderValueChanged(position);
    return this;
}

void SliderSetting::OnSliderValueChanged(float value) {
    if (InputField* field = input.get())
        field->SetTextWithoutNotify(FormatTuning(value * Range()));
}

void SliderSetting::OnFieldEdited(const std::string& text) {
    // A number typed into the field moves the slider to it; anything else waits for the save to report.
    if (auto v = ParseTuning(text); v && Range() != 0) {
        if (Slider* s = slider.get())
            s->SetValueWithoutNotify(*v / Range());
    }
}

std::optional<float> SliderSetting::GetValue() const {
    const InputField* field = input.get();
    std::string text = field ? field->text() : std::string();
    std::optional<float> v = ParseTuning(text);
    if (!v)
        Log::Errorf("Tuning value \"{}\" is not a number: \"{}\"", name_, text);
    return v;
}

// An override is stored as given, without reading the field or changing what the row shows.
std::optional<float> SliderSetting::SaveValue(std::optional<float> overrideValue) {
    std::optional<float> v = overrideValue ? overrideValue : GetValue();
    if (v)
        engine::Settings::SetFloat(name_, *v);
    return v;
}

float SliderSetting::SetValue(float value) {
    if (Slider* s = slider.get())
        s->SetValueWithoutNotify(Range() != 0 ? value / Range() : 0.0f);
    // The field gets the value itself, not one worked back from the slider's position.
    if (InputField* field = input.get())
        field->SetTextWithoutNotify(FormatTuning(value));
    return value;
}

}  // namespace Wrenfold::Brimstack::UI::Settings
