// The interactive UI elements: buttons, sliders, text fields and dropdowns. Each reacts only while
// interactable and live; each reports its changes through UiEvents that content can bind.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

#include <array>
#include <string>
#include <vector>

namespace engine {

class Text;
class RectTransform;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    // Interactable, enabled and on an active object.
    bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }
    // For the look of the element: a finger holds it / is over it.
    bool isPressed() const { return pressed_; }
    bool isPointerInside() const { return inside_; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnDisable() override;

    static void Describe(Fields& f);

  protected:
    Selectable() = default;
    bool interactable_ = true;
    bool pressed_ = false;
    bool inside_ = false;
};

class Button final : public Selectable, public IPointerClickHandler {
    BRIM_TYPE(Button)
  public:
    UiEvent<> onClick;

    void OnPointerClick(const PointerEventData& e) override;

    static void Describe(Fields& f);
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
template <>
struct EnumNames<SliderDirection> {
    static constexpr std::array<std::string_view, 4> names{"LeftToRight", "RightToLeft", "BottomToTop",
                                                           "TopToBottom"};
};

class Slider final : public Selectable, public IDragHandler {
    BRIM_TYPE(Slider)
  public:
    UiEvent<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    SliderDirection direction() const { return direction_; }

    float value() const { return value_; }
    // Clamped to min..max (and rounded with whole numbers); listeners hear of a change.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0..1 between min and max.
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnCreate() override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

    static void Describe(Fields& f);

  private:
    float Clamped(float v) const;
    void SetFromPointer(const Vec2& screenPoint);
    void Set(float v, bool notify);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
    bool wholeNumbers_ = false;
    SliderDirection direction_ = SliderDirection::LeftToRight;
};

enum class ContentType { Standard, IntegerNumber, DecimalNumber };
template <>
struct EnumNames<ContentType> {
    static constexpr std::array<std::string_view, 3> names{"Standard", "IntegerNumber", "DecimalNumber"};
};

// A one-line text field. A click focuses it; typed text goes to the focused field; Return or a
// press elsewhere ends the edit.
class InputField final : public Selectable, public IPointerClickHandler {
    BRIM_TYPE(InputField)
  public:
    UiEvent<std::string> onValueChanged;
    UiEvent<std::string> onEndEdit;
    // The text that shows the field's content, if any; it follows the field.
    Ref<Text> textComponent;

    const std::string& text() const { return text_; }
    // Sets the text as given (no filtering); listeners hear of a change.
    void SetText(std::string t);
    void SetTextWithoutNotify(std::string t);
    ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType t) { contentType_ = t; }
    int characterLimit() const { return characterLimit_; }

    bool isFocused() const;
    void Select();
    // Ends the edit (onEndEdit) if focused.
    void Deselect();

    // Typing into the focused field: characters the content type refuses are dropped.
    void Type(std::string_view typed);
    void Backspace();

    void OnPointerClick(const PointerEventData& e) override;
    void OnCreate() override;
    void OnDisable() override;

    static void Describe(Fields& f);

  private:
    bool Accepts(char c, const std::string& sofar) const;
    void Changed(bool notify);

    std::string text_;
    ContentType contentType_ = ContentType::Standard;
    int characterLimit_ = 0;  // 0: no limit
};

// A choice among text options. A click opens the list below it; a click on an option picks it.
class Dropdown final : public Selectable, public IPointerClickHandler {
    BRIM_TYPE(Dropdown)
  public:
    UiEvent<int> onValueChanged;
    // The text that shows the chosen option, if any.
    Ref<Text> captionText;

    const std::vector<std::string>& options() const { return options_; }
    void SetOptions(std::vector<std::string> options);
    void AddOptions(const std::vector<std::string>& options);
    void ClearOptions();

    int value() const { return value_; }
    // Clamped to the options; listeners hear of a change.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void RefreshShownValue();

    bool IsExpanded() const;
    void Show();
    void Hide();
    // The screen rect of option i while the list is open: rows of the dropdown's size below it.
    UiRect OptionScreenRect(int i);
    // The option under a screen point while open, or -1.
    int OptionAt(const Vec2& screenPoint);

    void OnPointerClick(const PointerEventData& e) override;
    void OnCreate() override;
    void OnDisable() override;

    static void Describe(Fields& f);

  private:
    void Set(int v, bool notify);
    std::vector<std::string> options_;
    int value_ = 0;
};

}  // namespace engine
