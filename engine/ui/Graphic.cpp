// Graphics: hit testing, field descriptions, and the rich-text parser of labels.
#include "engine/ui/Graphic.h"

#include "engine/core/FloatParse.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <charconv>
#include <cstdlib>

namespace engine {

// Answers pointer hit tests for graphics, lists their stored fields and turns marked-up text into
// sized runs. HitBy leaves the geometry to the RectTransform found on the same object. Text::Runs
// hands rich text to ParseRichText, which scans the string once with a stack of sizes and asks
// ParseSizeOpen about each '<'. PlainText joins those same runs, so both agree on what counts as
// markup.
RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

// Without a RectTransform a graphic is never hit. The test is const, yet ContainsScreenPoint lays
// out the parent chain first, so it can move Transforms.
bool Graphic::HitBy(const Vec2& screenPoint) const {
    if (!raycastTarget_ || !isActiveAndEnabled())
        return false;
    RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint);
}

void Graphic::Describe(Fields& f) {
    f.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget_);
}

void Image::Describe(Fields& f) {
    Graphic::Describe(f);
    // fillAmount goes through its setter, which clamps a value from content to 0..1; the other
    // fields are bound directly.
    f.Field("sprite", &Image::sprite_)
        .Field("imageType", &Image::type_)
        .Field("fillMethod", &Image::fillMethod_)
        .Field("fillOrigin", &Image::fillOrigin_)
        .Field("fillClockwise", &Image::fillClockwise_)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Field("preserveAspect", &Image::preserveAspect_);
}

void Text::Describe(Fields& f) {
    Graphic::Describe(f);
    f.Field("text", &Text::text_)
        .Field("fontSize", &Text::fontSize_)
        .Field("alignment", &Text::alignment_)
        .Field("font", &Text::font_)
        .Field("richText", &Text::richText_);
}

std::vector<TextRun> Text::Runs() const {
    if (richText_)
        return ParseRichText(text_, fontSize_);
    // No run for empty text, the same result ParseRichText gives.
    if (text_.empty())
        return {};
    return {TextRun{text_, fontSize_}};
}

std::string Text::PlainText() const {
    std::string out;
    for (const auto& r : Runs())
        out += r.text;
    return out;
}

namespace {

// "<size=N>" or "<size=N%>" at text[pos]; the size and the tag's length, or false.
bool ParseSizeOpen(std::string_view text, std::size_t pos, float enclosing, float& size,
                   std::size_t& length) {
    constexpr std::string_view kOpen = "<size=";
    if (text.substr(pos, kOpen.size()) != kOpen)
        return false;
    std::size_t close = text.find('>', pos);
    if (close == std::string_view::npos)
        return false;
    std::string_view value = text.substr(pos + kOpen.size(), close - pos - kOpen.size());
    bool percent = !value.empty() && value.back() == '%';
    if (percent)
        value.remove_suffix(1);
    // Both "<size=>" and "<size=%>" end here and stay literal text.
    if (value.empty())
        return false;
    float v = 0;
    auto [end, ec] = ParseFloat(value.data(), value.data() + value.size(), v);
    // The number must fill the whole value, so "<size=12px>" is no tag; zero is accepted,
    // negatives are not.
    if (ec != std::errc() || end != value.data() + value.size() || v < 0)
        return false;
    // Inside size 40, "50%" gives 20, and a further "50%" nested in that gives 10.
    size = percent ? enclosing * v / 100.0f : v;
    length = close - pos + 1;
    return true;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, float baseSize) {
    constexpr std::string_view kClose = "</size>";
    std::vector<TextRun> runs;
    // The base size at the bottom is never popped, so back() is valid throughout.
    std::vector<float> sizes{baseSize};
    std::string current;
    auto flush = [&] {
        if (current.empty())
            return;
        // Neighbouring pieces of equal size join: with base 36, "a<size=36>b</size>" gives the
        // single run "ab".
        if (!runs.empty() && runs.back().size == sizes.back()) {
            runs.back().text += current;
        } else {
            runs.push_back({current, sizes.back()});
        }
        current.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            float size = 0;
            std::size_t len = 0;
            if (ParseSizeOpen(text, i, sizes.back(), size, len)) {
                // Flush before the stack changes, because flush labels the pending text with the
                // size on top.
                flush();
                sizes.push_back(size);
                i += len;
                continue;
            }
            // A "</size>" with no open tag fails the stack check and is copied as text.
            if (text.substr(i, kClose.size()) == kClose && sizes.size() > 1) {
                flush();
                sizes.pop_back();
                i += kClose.size();
                continue;
            }
        }
        current += text[i];
        ++i;
    }
    flush();
    return runs;
}

}  // namespace engine
