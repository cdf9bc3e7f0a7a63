// Buttons, sliders, text fields and dropdowns.
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"

#include <cmath>

namespace engine {

// ---------------------------------------------------------------- Selectable

void Selectable::Describe(Fields& f) {
    f.Field("interactable", &Selectable::interactable_);
}

// The press is recorded without asking IsInteractable, so isPressed() can be true on an element
// that ignores the press. Subclasses make that check before they act.
void Selectable::OnPointerDown(const PointerEventData&) {
    pressed_ = true;
}
void Selectable::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
}
void Selectable::OnPointerEnter(const PointerEventData&) {
    inside_ = true;
}
void Selectable::OnPointerExit(const PointerEventData&) {
    inside_ = false;
}
// Clears both flags, so an element disabled under a finger does not come back looking pressed or
// hovered.
void Selectable::OnDisable() {
    pressed_ = false;
    inside_ = false;
}

// ---------------------------------------------------------------- Button

void Button::Describe(Fields& f) {
    Selectable::Describe(f);
    f.Field("onClick", &Button::onClick);
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable())
        onClick.Invoke();
}

// ---------------------------------------------------------------- Slider

void Slider::Describe(Fields& f) {
    Selectable::Describe(f);
    f.Field("minValue", &Slider::minValue_)
        .Field("maxValue", &Slider::maxValue_)
        .Field("wholeNumbers", &Slider::wholeNumbers_)
        .Field("value", &Slider::value_)
        .Field("direction", &Slider::direction_)
        .Field("onValueChanged", &Slider::onValueChanged);
}

// The ends are sorted first, so a range stored backwards (min 10, max 0) still clamps to 0..10.
// Whole numbers round halves away from zero: 2.5 becomes 3.
float Slider::Clamped(float v) const {
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = math::Clamp(v, lo, hi);
    if (wholeNumbers_)
        v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    float c = Clamped(v);
    if (c == value_)
        return;
    value_ = c;
    if (notify)
        onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

// Passes the current value through Set again: with the value at 0.2, a new minimum of 0.5 moves it
// to 0.5 and tells the listeners. A value that still fits causes no event.
void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
}
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // With equal ends there is no span to divide by.
    if (maxValue_ == minValue_)
        return 0.0f;
    return math::InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(math::LerpUnclamped(minValue_, maxValue_, math::Clamp01(t)));
}

// A value read from content has not passed through Clamped yet. It is corrected here without an
// event.
void Slider::OnCreate() {
    value_ = Clamped(value_);
}

void Slider::SetFromPointer(const Vec2& screenPoint) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt)
        return;
    // ScreenToLocal lays out the parent chain, so it comes before rect(). Both results are in
    // local space with the origin at the pivot: in a rect 200 wide with a centred pivot, min.x is
    // -100 and local.x 50 gives t = 0.75.
    Vec2 local = rt->ScreenToLocal(screenPoint);
    UiRect r = rt->rect();
    bool horizontal =
        direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft;
    float extent = horizontal ? r.size().x : r.size().y;
    if (extent <= 0.0f)
        return;
    float t = horizontal ? (local.x - r.min.x) / extent : (local.y - r.min.y) / extent;
    // t was measured from the left or bottom edge; these directions count from the opposite one,
    // so 0.75 becomes 0.25.
    if (direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom)
        t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable())
        SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (IsInteractable())
        SetFromPointer(e.position);
}

// ---------------------------------------------------------------- InputField

void InputField::Describe(Fields& f) {
    Selectable::Describe(f);
    f.Field("text", &InputField::text_)
        .Field("contentType", &InputField::contentType_)
        .Field("characterLimit", &InputField::characterLimit_)
        .Field("textComponent", &InputField::textComponent)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
}

// The text component is updated even when listeners are not told, and before them, so a listener
// finds the display already current.
void InputField::Changed(bool notify) {
    if (Text* t = textComponent.get())
        t->SetText(text_);
    if (notify)
        onValueChanged.Invoke(text_);
}

// Equal text stops here, so a listener that writes the same text back does not set off another
// round of events.
void InputField::SetText(std::string t) {
    if (t == text_)
        return;
    text_ = std::move(t);
    Changed(true);
}

void InputField::SetTextWithoutNotify(std::string t) {
    text_ = std::move(t);
    Changed(false);
}

// Shows the text loaded from content without reporting it as an edit.
void InputField::OnCreate() {
    Changed(false);
}

bool InputField::isFocused() const {
    return RequireModule<UiModule>().focused() == this;
}

void InputField::Select() {
    if (!IsInteractable())
        return;
    RequireModule<UiModule>().SetFocus(this);
}

void InputField::Deselect() {
    UiModule& ui = RequireModule<UiModule>();
    // Clearing the focus without this test would end another field's edit, for instance when an
    // unfocused field is disabled.
    if (ui.focused() == this)
        ui.SetFocus(nullptr);
}

bool InputField::Accepts(char c, const std::string& sofar) const {
    switch (contentType_) {
        case ContentType::Standard:
            // Where char is signed, bytes of multi-byte UTF-8 characters are negative and fail the
            // first test; the second lets them in. Control characters such as tab and newline are
            // refused.
            return c >= 0x20 || (c & 0x80);
        case ContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || (c == '-' && sofar.empty());
        case ContentType::DecimalNumber:
            if (c >= '0' && c <= '9')
                return true;
            if (c == '-')
                return sofar.empty();
            if (c == '.')
                return sofar.find('.') == std::string::npos;
            return false;
    }
    return false;
}

// Builds the result in a copy and hands it over once, so a batch of characters raises at most one
// event. Typing "3a4" into an integer field holding "12" gives "1234". The limit counts bytes, and
// text already beyond it is kept.
void InputField::Type(std::string_view typed) {
    std::string next = text_;
    for (char c : typed) {
        if (characterLimit_ > 0 && static_cast<int>(next.size()) >= characterLimit_)
            break;
        if (Accepts(c, next))
            next += c;
    }
    SetText(std::move(next));
}

void InputField::Backspace() {
    if (text_.empty())
        return;
    std::string next = text_;
    // Drop one whole UTF-8 character.
    std::size_t n = next.size() - 1;
    // Continuation bytes have the form 10xxxxxx. For "aé" (61 C3 A9), n starts at A9, steps back
    // to C3 and stops, so the erase leaves "a".
    while (n > 0 && (static_cast<unsigned char>(next[n]) & 0xC0) == 0x80)
        --n;
    next.erase(n);
    SetText(std::move(next));
}

void InputField::OnPointerClick(const PointerEventData&) {
    Select();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    Deselect();
}

// ---------------------------------------------------------------- Dropdown

void Dropdown::Describe(Fields& f) {
    Selectable::Describe(f);
    f.Field("options", &Dropdown::options_)
        .Field("value", &Dropdown::value_)
        .Field("captionText", &Dropdown::captionText)
        .Field("onValueChanged", &Dropdown::onValueChanged);
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    Set(value_, false);
    // Set returns early when the index is unchanged, yet the option at that index may now read
    // differently, so the caption is refreshed regardless.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
    RefreshShownValue();
}

// An empty list gives hi = 0, so the value is 0 rather than -1. With three options, 7 becomes 2.
void Dropdown::Set(int v, bool notify) {
    int hi = std::max(0, static_cast<int>(options_.size()) - 1);
    int c = math::Clamp(v, 0, hi);
    if (c == value_)
        return;
    value_ = c;
    RefreshShownValue();
    if (notify)
        onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int v) {
    Set(v, true);
}
void Dropdown::SetValueWithoutNotify(int v) {
    Set(v, false);
}

void Dropdown::RefreshShownValue() {
    Text* t = captionText.get();
    if (!t)
        return;
    // Index 0 is not valid in an empty list; the caption is then blanked.
    bool valid = value_ >= 0 && value_ < static_cast<int>(options_.size());
    t->SetText(valid ? options_[static_cast<std::size_t>(value_)] : std::string());
}

// The open state is kept in the UI module, not here, so Hide must check that the open dropdown is
// this one.
bool Dropdown::IsExpanded() const {
    return RequireModule<UiModule>().expanded() == this;
}

void Dropdown::Show() {
    if (IsInteractable() && !options_.empty())
        RequireModule<UiModule>().SetExpanded(this);
}

void Dropdown::Hide() {
    UiModule& ui = RequireModule<UiModule>();
    if (ui.expanded() == this)
        ui.SetExpanded(nullptr);
}

UiRect Dropdown::OptionScreenRect(int i) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt)
        return {};
    UiRect r = rt->ScreenRect();
    float h = r.size().y;
    UiRect o;
    // Screen y grows upwards, so rows go down from min.y. For a dropdown spanning y 100..130,
    // option 0 covers 70..100 and option 1 covers 40..70.
    o.min = {r.min.x, r.min.y - h * static_cast<float>(i + 1)};
    o.max = {r.max.x, r.min.y - h * static_cast<float>(i)};
    return o;
}

// Rects include their edges, so a point on the line between two rows goes to the upper one.
// Whether the list is open is not checked here.
int Dropdown::OptionAt(const Vec2& screenPoint) {
    for (int i = 0; i < static_cast<int>(options_.size()); ++i) {
        if (OptionScreenRect(i).Contains(screenPoint))
            return i;
    }
    return -1;
}

void Dropdown::OnPointerClick(const PointerEventData&) {
    if (IsExpanded()) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::OnCreate() {
    Set(value_, false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

}  // namespace engine
