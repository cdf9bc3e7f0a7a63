// Lays out a text in a rect: "<size=N>" runs read in place (no copies), words wrapped to the rect's
// width, lines aligned left, centred or right and the block centred vertically; a block a long word
// makes wider than the rect is shrunk to fit it. Output goes into
// reused buffers, so laying out a frame's texts allocates nothing once the buffers have grown.
#pragma once

#include "engine/render/FontAtlas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <string_view>
#include <vector>

namespace engine::render {

struct GlyphQuad {
    Vec2 min, max;  // in the rect's local units
    Vec2 uvMin, uvMax;
};

class TextLayout {
  public:
    // Glyphs of `text` at `baseSize` inside `rect`; rich markup read when `rich`.
    void Layout(const FontAtlas& font, FontAtlas::Face face, std::string_view text, float baseSize, bool rich,
                TextAlignment alignment, const UiRect& rect);
    const std::vector<GlyphQuad>& glyphs() const { return glyphs_; }
    // The laid-out text's box (empty text: a zero box at the rect's centre).
    const UiRect& bounds() const { return bounds_; }

  private:
    struct Line {
        std::size_t begin, end;  // byte range in the text
        float width;
        float height;   // tallest size on the line
        int sizeDepth;  // size stack at the line's start
        float sizes[8];
    };
    std::vector<Line> lines_;
    std::vector<GlyphQuad> glyphs_;
    UiRect bounds_;
};

// Decodes one UTF-8 code point at text[i] and moves i past it (bad bytes read as '?').
std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

}  // namespace engine::render
