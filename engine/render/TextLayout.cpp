// Text layout in two passes over the text: lines (with wrapping) and then glyphs.
#include "engine/render/TextLayout.h"

#include "engine/core/FloatParse.h"

#include <algorithm>
#include <charconv>

namespace engine::render {

namespace {

// Turns a string into positioned glyph quads and a bounding box by walking its bytes twice. The
// first walk measures characters, applies size tags and records each line's byte range, width,
// height and the size stack at its start. The second replays each range from that stack and emits
// quads. Both walks must decode text and tags alike, so they share ReadTag and NextCodepoint.
// kMaxDepth must not exceed the length of Line::sizes, because a line's whole stack is copied
// there.
constexpr int kMaxDepth = 8;

// The size stack of the rich-text subset: "<size=N>" / "<size=N%>" push, "</size>" pops (never the base).
struct SizeStack {
    float sizes[kMaxDepth] = {};
    int depth = 1;
    float top() const { return sizes[depth - 1]; }
};

// A tag at text[i] that changes the stack: consumes it and returns true.
bool ReadTag(std::string_view text, std::size_t& i, SizeStack& s) {
    constexpr std::string_view kOpen = "<size=", kClose = "</size>";
    if (text.compare(i, kClose.size(), kClose) == 0 && s.depth > 1) {
        --s.depth;
        i += kClose.size();
        return true;
    }
    if (text.compare(i, kOpen.size(), kOpen) != 0)
        return false;
    std::size_t close = text.find('>', i);
    if (close == std::string_view::npos)
        return false;
    std::string_view v = text.substr(i + kOpen.size(), close - i - kOpen.size());
    bool percent = !v.empty() && v.back() == '%';
    if (percent)
        v.remove_suffix(1);
    float n = 0;
    auto [end, ec] = ParseFloat(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 0)
        return false;
    // A percentage applies to the size in force, so 150% inside size 20 gives 30.
    float size = percent ? s.top() * n / 100.0f : n;
    // At full depth the new size replaces the top instead of writing past the array.
    if (s.depth < kMaxDepth)
        s.sizes[s.depth++] = size;
    else
        s.sizes[kMaxDepth - 1] = size;
    i = close + 1;
    return true;
}

}  // namespace

// Needs i < t.size(), and consumes at least one byte, so the loops calling it end. A wrong
// continuation byte is left unread and decoding resumes there. E2 82 AC builds up as 0x2, 0x82,
// 0x20AC.
std::uint32_t NextCodepoint(std::string_view t, std::size_t& i) {
    auto c = static_cast<unsigned char>(t[i++]);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return '?';
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80)
            return '?';
        cp = (cp << 6) | (static_cast<unsigned char>(t[i++]) & 0x3F);
    }
    return cp;
}

void TextLayout::Layout(const FontAtlas& font, FontAtlas::Face face, std::string_view text, float baseSize,
                        bool rich, TextAlignment alignment, const UiRect& rect) {
    lines_.clear();
    glyphs_.clear();
    float scaleUnit = 1.0f / FontAtlas::kPackSize;
    float maxWidth = std::max(rect.size().x, 1.0f);
    SizeStack s;
    s.sizes[0] = baseSize;
    auto startLine = [&](std::size_t at) {
        // Height starts at the size in force, so a line without characters still takes up room.
        Line l{at, at, 0, s.top(), s.depth, {}};
        std::copy(s.sizes, s.sizes + s.depth, l.sizes);
        lines_.push_back(l);
    };
    startLine(0);
    // Pass 1: lines. A break goes after the last space that still fits, or before the word that does not.
    std::size_t i = 0, lastSpace = std::string_view::npos;
    float widthAtSpace = 0;
    SizeStack atSpace = s;
    while (i < text.size()) {
        if (rich && text[i] == '<' && ReadTag(text, i, s)) {
            lines_.back().height = std::max(lines_.back().height, s.top());
            continue;
        }
        std::size_t at = i;
        std::uint32_t cp = NextCodepoint(text, i);
        Line& line = lines_.back();
        if (cp == '\n') {
            line.end = at;
            startLine(i);
            lastSpace = std::string_view::npos;
            continue;
        }
        float adv = font.Find(face, cp).advance * s.top() * scaleUnit;
        if (cp == ' ') {
            // The width is saved before the space is added, so a line broken here is aligned
            // without its trailing space.
            lastSpace = at, widthAtSpace = line.width, atSpace = s;
        } else if (line.width + adv > maxWidth && lastSpace != std::string_view::npos &&
                   lastSpace > line.begin) {
            // With a limit of 100, "ab" 60 wide, a space of 10 and letters of 20, the 'd' of "ab
            // cd" would reach 110, so the line ends after "ab" at width 60. Both fields are set
            // before startLine, whose push_back can invalidate the reference.
            line.end = lastSpace;
            line.width = widthAtSpace;
            // Read on from just after the space, with the sizes that held there.
            s = atSpace;
            // The moved word's tags are read again from here, which is why the stack had to be
            // rewound first.
            i = lastSpace + 1;
            lastSpace = std::string_view::npos;
            startLine(i);
            continue;
        }
        line.width += adv;
        line.height = std::max(line.height, s.top());
        line.end = i;
    }
    // Pass 2: glyphs, lines stacked downwards and the block centred in the rect.
    float total = 0;
    for (const Line& l : lines_)
        total += l.height * font.lineHeight(face) * scaleUnit;
    float y = rect.center().y + total * 0.5f;
    // The x limits start inside out, so the first line's min and max replace them with its own
    // extent.
    bounds_ = UiRect{Vec2(rect.max.x, y - total), Vec2(rect.min.x, y)};
    for (const Line& l : lines_) {
        float lh = l.height * font.lineHeight(face) * scaleUnit;
        // Leftover line height is split evenly above and below the glyphs: with line height 24,
        // ascent 16 and descent -4, the baseline lies 16 + 2 = 18 below the line's top.
        float baseline = y - l.height * font.ascent(face) * scaleUnit -
                         (lh - l.height * (font.ascent(face) - font.descent(face)) * scaleUnit) * 0.5f;
        float x = alignment == TextAlignment::Left    ? rect.min.x
                  : alignment == TextAlignment::Right ? rect.max.x - l.width
                                                      : rect.center().x - l.width * 0.5f;
        bounds_.min.x = std::min(bounds_.min.x, x);
        bounds_.max.x = std::max(bounds_.max.x, x + l.width);
        SizeStack ls;
        // Tags opened on earlier lines are outside this byte range, so their sizes come from the
        // saved stack.
        ls.depth = l.sizeDepth;
        std::copy(l.sizes, l.sizes + l.sizeDepth, ls.sizes);
        for (std::size_t k = l.begin; k < l.end;) {
            if (rich && text[k] == '<' && ReadTag(text, k, ls))
                continue;
            std::uint32_t cp = NextCodepoint(text, k);
            const Glyph& g = font.Find(face, cp);
            float sc = ls.top() * scaleUnit;
            // Spaces and glyphs with an empty box emit no quad but still advance x.
            if (cp != ' ' && g.x1 > g.x0)
                glyphs_.push_back({Vec2(x + g.x0 * sc, baseline + g.y0 * sc),
                                   Vec2(x + g.x1 * sc, baseline + g.y1 * sc), Vec2(g.u0, g.v0),
                                   Vec2(g.u1, g.v1)});
            x += g.advance * sc;
        }
        y -= lh;
    }
    // A word longer than the rect is wide cannot wrap: the block shrinks to fit rather than spill out.
    float wide = bounds_.max.x - bounds_.min.x;
    if (wide > maxWidth) {
        // A block 200 wide in a rect of 100 gets k = 0.5, in height as well as width. Scaling
        // about the aligned edge or the centre keeps that alignment.
        float k = maxWidth / wide;
        Vec2 anchor(alignment == TextAlignment::Left    ? rect.min.x
                    : alignment == TextAlignment::Right ? rect.max.x
                                                        : rect.center().x,
                    rect.center().y);
        auto fit = [&](Vec2& p) { p = anchor + (p - anchor) * k; };
        for (GlyphQuad& g : glyphs_)
            fit(g.min), fit(g.max);
        fit(bounds_.min), fit(bounds_.max);
    }
}

}  // namespace engine::render
