// What UI elements show: images (sprite, colour, fill) and texts (plain, or labels with the
// rich-text subset "<size=N>"). A graphic is also what pointers hit when it is a raycast target.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class RectTransform;

class Graphic : public Component {
  public:
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const;
    // Live, a raycast target, and the point lies inside its rect.
    bool HitBy(const Vec2& screenPoint) const;

    static void Describe(Fields& f);

  protected:
    Graphic() = default;
    Color color_ = Color::White();
    bool raycastTarget_ = true;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
template <>
struct EnumNames<ImageType> {
    static constexpr std::array<std::string_view, 4> names{"Simple", "Sliced", "Tiled", "Filled"};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::string_view, 5> names{"Horizontal", "Vertical", "Radial90", "Radial180",
                                                           "Radial360"};
};

class Image final : public Graphic {
    BRIM_TYPE(Image)
  public:
    // The sprite's resource path (a texture under content/), empty for a plain colour.
    const std::string& sprite() const { return sprite_; }
    // Copied into the room the path already has (a sprite swapped during play allocates nothing).
    void SetSprite(std::string_view path) { sprite_.assign(path); }
    ImageType type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool clockwise) { fillClockwise_ = clockwise; }
    // 0..1; how much of a filled image shows.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v) { fillAmount_ = math::Clamp01(v); }
    bool preserveAspect() const { return preserveAspect_; }

    static void Describe(Fields& f);

  private:
    std::string sprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1.0f;
    bool preserveAspect_ = false;
};

enum class TextAlignment { Left, Center, Right };
template <>
struct EnumNames<TextAlignment> {
    static constexpr std::array<std::string_view, 3> names{"Left", "Center", "Right"};
};

// A stretch of text shown at one size.
struct TextRun {
    std::string text;
    float size = 0;
    bool operator==(const TextRun&) const = default;
};

// Splits rich text into runs: "<size=N>" (N in points, or "N%" of the enclosing size) up to the
// matching "</size>"; tags nest; an unclosed tag runs to the end; anything else stays literal text.
std::vector<TextRun> ParseRichText(std::string_view text, float baseSize);

// A plain text: what it shows is exactly its string.
class Text : public Graphic {
    BRIM_TYPE(Text)
  public:
    Text() { raycastTarget_ = false; }

    const std::string& text() const { return text_; }
    // Copied into the room the text already has: a label updated during play allocates nothing.
    void SetText(std::string_view t) { text_.assign(t); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    const std::string& font() const { return font_; }
    bool richText() const { return richText_; }
    void SetRichText(bool on) { richText_ = on; }

    // The text as shown: runs with their sizes (one run when rich text is off).
    std::vector<TextRun> Runs() const;
    // The shown characters without markup.
    std::string PlainText() const;

    static void Describe(Fields& f);

  protected:
    std::string text_;
    float fontSize_ = 36.0f;
    TextAlignment alignment_ = TextAlignment::Center;
    std::string font_;
    bool richText_ = false;
};

// A label: a text with rich-text markup on.
class Label final : public Text {
    BRIM_TYPE(Label)
  public:
    Label() { richText_ = true; }
};

}  // namespace engine
