// Glyph atlases of DejaVu Sans, regular and bold, packed once with stb_truetype into one coverage
// texture (Latin-1). Glyph metrics are at the packing size; text scales them to its font size.
#pragma once

#include "engine/render/Gl.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::render {

struct Glyph {
    float x0, y0, x1, y1;  // quad relative to the pen on the baseline, y up, in pixels at kPackSize
    float u0, v0, u1, v1;
    float advance;
};

class FontAtlas {
  public:
    static constexpr float kPackSize = 48.0f;
    enum Face { Regular = 0, Bold = 1 };

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // False when no font file could be read (a warning was logged; text is then not drawn).
    bool ok() const { return texture_ != 0; }
    GLuint texture() const { return texture_; }
    // The glyph of a code point; '?' for characters the atlas does not hold.
    const Glyph& Find(Face face, std::uint32_t codepoint) const;
    float ascent(Face face) const { return ascent_[face]; }
    float descent(Face face) const { return descent_[face]; }
    float lineHeight(Face face) const { return lineHeight_[face]; }

  private:
    static constexpr int kFirst = 32;
    static constexpr int kCount = 224;  // 32..255
    std::array<std::array<Glyph, kCount>, 2> glyphs_{};
    std::array<float, 2> ascent_{}, descent_{}, lineHeight_{};
    GLuint texture_ = 0;
};

}  // namespace engine::render
