// Packing the two faces into a 2048-wide atlas with 2x oversampling, so scaled text stays smooth; the
// texture is only as tall as the packed glyphs.
#include "engine/render/FontAtlas.h"

#include "engine/core/Log.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace engine::render {

namespace {

// Rasterizes both faces into one byte buffer, converts stb's packed boxes into quads relative to
// the pen, and uploads the buffer once as a mipmapped red-channel texture. The constructor does
// all of this and needs a current GL context for the upload; afterwards Find is a table lookup. If
// either font is missing it returns early, with texture_ at 0 and glyphs and metrics zeroed.
constexpr int kAtlas = 2048;

// A file that cannot be opened yields an empty vector, which the constructor takes as a missing
// font.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

FontAtlas::FontAtlas() {
    const char* files[2] = {BRIM_FONT_DIR "/DejaVuSans.ttf", BRIM_FONT_DIR "/DejaVuSans-Bold.ttf"};
    std::vector<unsigned char> data[2] = {ReadFile(files[0]), ReadFile(files[1])};
    if (data[0].empty() || data[1].empty()) {
        Log::Warningf("No DejaVu Sans font in {} (install fonts-dejavu-core): text is not drawn",
                      BRIM_FONT_DIR);
        return;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kAtlas) * kAtlas);
    stbtt_pack_context pack;
    stbtt_PackBegin(&pack, pixels.data(), kAtlas, kAtlas, 0, 2, nullptr);
    stbtt_PackSetOversampling(&pack, 2, 2);
    stbtt_packedchar chars[2][kCount];
    for (int f = 0; f < 2; ++f) {
        if (!stbtt_PackFontRange(&pack, data[f].data(), 0, kPackSize, kFirst, kCount, chars[f]))
            Log::Warningf("{}: not every glyph fits the atlas", files[f]);
    }
    stbtt_PackEnd(&pack);
    // Only the rows the glyphs fill go to the GPU (a multiple of 64, so the smaller mipmap levels
    // average the same texels as in the whole square).
    int used = 1;
    for (const auto& face : chars) {
        for (const stbtt_packedchar& c : face)
            used = std::max<int>(used, c.y1 + 1);
    }
    const int height = std::min(kAtlas, (used + 63) / 64 * 64);
    for (int f = 0; f < 2; ++f) {
        stbtt_fontinfo info;
        stbtt_InitFont(&info, data[f].data(), stbtt_GetFontOffsetForIndex(data[f].data(), 0));
        int asc = 0, desc = 0, gap = 0;
        stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
        float scale = stbtt_ScaleForPixelHeight(&info, kPackSize);
        ascent_[f] = asc * scale;
        descent_[f] = desc * scale;
        lineHeight_[f] = (asc - desc + gap) * scale;
        for (int i = 0; i < kCount; ++i) {
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(chars[f], kAtlas, height, i, &x, &y, &q, 0);
            // stb's y grows down and its v from the top row; ours grow up (the atlas is uploaded as is,
            // so v stays as stb gives it).
            glyphs_[f][i] = Glyph{q.x0, -q.y1, q.x1, -q.y0, q.s0, q.t1, q.s1, q.t0, chars[f][i].xadvance};
        }
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlas, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenerateMipmap(GL_TEXTURE_2D);
}

FontAtlas::~FontAtlas() {
    if (texture_)
        glDeleteTextures(1, &texture_);
}

const Glyph& FontAtlas::Find(Face face, std::uint32_t cp) const {
    // 127 to 159 are control codes without a picture. Code point 233 gives index 201; 0x20AC is
    // out of range and becomes '?', 63, index 31.
    if (cp < kFirst || cp >= kFirst + kCount || (cp >= 127 && cp < 160))
        cp = '?';
    return glyphs_[face][cp - kFirst];
}

}  // namespace engine::render
