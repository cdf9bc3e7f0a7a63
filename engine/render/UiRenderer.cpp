// UI drawing. Positions under a root canvas are screen pixels (the canvas places and scales itself), so
// an element's world matrix takes its rect straight to the screen.
#include "engine/render/UiRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/render/Shaders.h"
#include "engine/render/TextureRaster.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiModule.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

namespace engine::render {

namespace {

// Turns the UI into one list of coloured triangles per frame and draws it in runs that share a
// texture. Draw takes the root canvases in sorting order, and DrawObject adds an object's own
// graphics before its children's, so later vertices cover earlier ones. The Add methods call Use
// to pick a texture, then Point to append corners; Use and Flush cut the list into runs. Nothing
// is uploaded until all the geometry is collected. Build must succeed before Draw, since it makes
// the program, the vertex buffer and the slider knob's disc.
std::uint8_t U8(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Color Times(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Picks the bold face when the name contains "bold" in any letter case, so "SemiBold" counts too.
// An empty name also means bold; any other name gets the regular face.
FontAtlas::Face FaceOf(const std::string& font) {
    if (font.empty())
        return FontAtlas::Bold;
    // Written as i + 3 < size because size - 3 would wrap round for names shorter than four
    // characters.
    for (std::size_t i = 0; i + 3 < font.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(font[i])) == 'b' &&
            std::tolower(static_cast<unsigned char>(font[i + 1])) == 'o' &&
            std::tolower(static_cast<unsigned char>(font[i + 2])) == 'l' &&
            std::tolower(static_cast<unsigned char>(font[i + 3])) == 'd')
            return FontAtlas::Bold;
    }
    return FontAtlas::Regular;
}

// How a selectable shows its state on its own graphics.
Color StateTint(const GameObject& o) {
    const Selectable* s = o.GetComponent<Selectable>();
    if (!s)
        return Color::White();
    // Tested before the pressed state, so a control that is both pressed and not interactable
    // still looks disabled.
    if (!s->IsInteractable())
        return {0.7f, 0.7f, 0.7f, 0.6f};
    if (s->isPressed())
        return {0.8f, 0.8f, 0.8f, 1.0f};
    return Color::White();
}

}  // namespace

UiRenderer::UiRenderer(TextureCache& textures) : textures_(textures) {
    // Clearing a vector keeps its storage, so these reservations serve every later frame and grow
    // only when a frame needs more.
    vertices_.reserve(8192);
    runs_.reserve(64);
    points_.reserve(512);
}

// Needs the GL context to be current. Names that are still 0 because Build never ran are ignored
// by GL.
UiRenderer::~UiRenderer() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteTextures(1, &disc_);
}

// Creates the atlas on first use and keeps it for the renderer's lifetime. Callers check ok()
// before laying out text with it.
FontAtlas& UiRenderer::font() {
    if (!font_)
        font_ = std::make_unique<FontAtlas>();
    return *font_;
}

bool UiRenderer::Build(std::string& error) {
    if (!program_.Build("ui", shaders::kUiVertex, shaders::kUiFragment, error))
        return false;
    uScreen_ = program_.Uniform("uScreen");
    uTex_ = program_.Uniform("uTex");
    uText_ = program_.Uniform("uText");
    MakeQuadVertexArray(vao_, vbo_);
    glBindVertexArray(0);
    // The disc for slider knobs: radius 30 around the middle of a 64 pixel square, which leaves 2
    // clear pixels on each side for the antialiased edge.
    Texture disc;
    disc.width = disc.height = 64;
    disc.color = Color::Clear();
    TextureShape circle;
    circle.shape = "circle";
    circle.center = Vec2(32, 32);
    circle.radius = 30;
    disc.shapes.push_back(circle);
    std::vector<std::uint8_t> px;
    RasterizeShapes(disc, px);
    disc_ = TextureCache::Upload(px.data(), 64, 64, false, true);
    return true;
}

// Must come before the Point calls it applies to. An unchanged texture and mode extends the
// current run, so neighbouring elements share a draw call; otherwise the old run is closed at the
// current vertex count. With 6 white vertices followed by text, the first run becomes {0, 6} and
// the text run starts at 6.
void UiRenderer::Use(GLuint texture, bool text) {
    if (!runs_.empty() && runs_.back().texture == texture && runs_.back().text == text)
        return;
    auto at = static_cast<GLint>(vertices_.size());
    if (!runs_.empty())
        runs_.back().count = at - runs_.back().first;
    // The count stays 0 until the next change of texture or Flush fills it in.
    runs_.push_back({at, 0, texture, text});
}

void UiRenderer::Point(const Mat4& m, const Vec2& p, const Vec2& uv, const Color& c) {
    // The matrix already leads to screen pixels, so z is dropped and paint order alone decides
    // what covers what.
    Vec4 s = m * Vec4(p, 0.0f, 1.0f);
    vertices_.push_back({{s.x, s.y, 0}, {uv.x, uv.y}, {U8(c.r), U8(c.g), U8(c.b), U8(c.a)}});
}

// Two triangles that share the diagonal from lo to hi, with the texture stretched once over the
// rectangle.
void UiRenderer::AddRect(const Mat4& m, const Vec2& lo, const Vec2& hi, const Color& c, GLuint texture) {
    Use(texture, false);
    Point(m, lo, {0, 0}, c);
    Point(m, {lo.x, hi.y}, {0, 1}, c);
    Point(m, hi, {1, 1}, c);
    Point(m, lo, {0, 0}, c);
    Point(m, hi, {1, 1}, c);
    Point(m, {hi.x, lo.y}, {1, 0}, c);
}

void UiRenderer::AddImage(const Image& img, const Mat4& m, const UiRect& rect, const Color& tint) {
    Color c = Times(img.color(), tint);
    if (c.a <= 0.0f)
        return;
    Texture* sprite = textures_.Sprite(img.sprite());
    SpriteInfo info;
    // Without a sprite the white texture stays bound, so the image shows as its plain colour.
    GLuint tex = textures_.White();
    if (sprite) {
        const GpuTexture& g = textures_.Get(*sprite);
        tex = g.id;
        info.size = Vec2(static_cast<float>(g.width), static_cast<float>(g.height));
        info.border = sprite->border;
    }
    // points_ is scratch space shared by all images, so it is emptied before the triangles of this
    // one go in.
    points_.clear();
    ImageTriangles(img, rect, info, points_);
    Use(tex, false);
    for (const UiPoint& p : points_)
        Point(m, p.position, p.uv, c);
}

void UiRenderer::AddText(const Text& t, const Mat4& m, const UiRect& rect, const Color& tint) {
    Color c = Times(t.color(), tint);
    FontAtlas& f = font();
    if (c.a <= 0.0f || t.text().empty() || !f.ok())
        return;
    // layout_ holds one text at a time: its glyphs are good only until the next Layout call, so
    // they are turned into vertices right here.
    layout_.Layout(f, FaceOf(t.font()), t.text(), t.fontSize(), t.richText(), t.alignment(), rect);
    Use(f.texture(), true);
    // Light and coloured text gets a dark rim so it reads over the road and the sky; dark text (on
    // light badges) goes without.
    float luminance = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    if (luminance > 0.3f) {
        Color o{0.06f, 0.08f, 0.2f, c.a * 0.9f};
        // The rim is 6% of the font size but at least 1.5 units: size 50 gives 3, and sizes up to
        // 25 give 1.5.
        float w = std::max(1.5f, t.fontSize() * 0.06f);
        // Eight dark copies of the text, shifted in steps of 45 degrees, make the rim. They go in
        // before the coloured glyphs so that those land on top. A glyph with a rim costs 9 quads,
        // or 54 vertices.
        for (int k = 0; k < 8; ++k) {
            Vec2 d(std::cos(k * kPi / 4) * w, std::sin(k * kPi / 4) * w);
            for (const GlyphQuad& g : layout_.glyphs()) {
                Point(m, g.min + d, g.uvMin, o);
                Point(m, Vec2(g.min.x, g.max.y) + d, {g.uvMin.x, g.uvMax.y}, o);
                Point(m, g.max + d, g.uvMax, o);
                Point(m, g.min + d, g.uvMin, o);
                Point(m, g.max + d, g.uvMax, o);
                Point(m, Vec2(g.max.x, g.min.y) + d, {g.uvMax.x, g.uvMin.y}, o);
            }
        }
    }
    for (const GlyphQuad& g : layout_.glyphs()) {
        Point(m, g.min, g.uvMin, c);
        Point(m, {g.min.x, g.max.y}, {g.uvMin.x, g.uvMax.y}, c);
        Point(m, g.max, g.uvMax, c);
        Point(m, g.min, g.uvMin, c);
        Point(m, g.max, g.uvMax, c);
        Point(m, {g.max.x, g.min.y}, {g.uvMax.x, g.uvMin.y}, c);
    }
}

void UiRenderer::AddSlider(const Slider& s, const Mat4& m, const UiRect& r) {
    bool vertical =
        s.direction() == SliderDirection::BottomToTop || s.direction() == SliderDirection::TopToBottom;
    bool reverse =
        s.direction() == SliderDirection::RightToLeft || s.direction() == SliderDirection::TopToBottom;
    float v = s.normalizedValue();
    Vec2 size = r.size();
    // The track takes 30% of the rect's thickness, centred across it, and its full length along
    // the slider's direction.
    float thick = (vertical ? size.x : size.y) * 0.3f;
    Vec2 c = r.center();
    Vec2 lo = vertical ? Vec2(c.x - thick / 2, r.min.y) : Vec2(r.min.x, c.y - thick / 2);
    Vec2 hi = vertical ? Vec2(c.x + thick / 2, r.max.y) : Vec2(r.max.x, c.y + thick / 2);
    Color dim = s.IsInteractable() ? Color{1, 1, 1, 1} : Color{0.7f, 0.7f, 0.7f, 0.6f};
    AddRect(m, lo, hi, Times({0.1f, 0.12f, 0.2f, 0.55f}, dim), textures_.White());
    // The fill starts as a copy of the track, and one end is then moved to the value. Reversed
    // sliders move the low end instead: on a track from 0 to 100 with value 0.25, along is 75 and
    // the fill covers 75 to 100.
    Vec2 flo = lo, fhi = hi;
    float along = vertical ? lo.y + (hi.y - lo.y) * (reverse ? 1 - v : v)
                           : lo.x + (hi.x - lo.x) * (reverse ? 1 - v : v);
    (vertical ? (reverse ? flo.y : fhi.y) : (reverse ? flo.x : fhi.x)) = along;
    AddRect(m, flo, fhi, Times({1.0f, 0.78f, 0.2f, 1}, dim), textures_.White());
    // Half the side of the knob's square. The disc reaches 30/32 of that, so a slider 40 thick
    // gets a square of half side 18 and a visible radius of about 16.9.
    float knob = (vertical ? size.x : size.y) * 0.45f;
    Vec2 k = vertical ? Vec2(c.x, along) : Vec2(along, c.y);
    AddRect(m, k - Vec2(knob), k + Vec2(knob),
            Times(s.isPressed() ? Color{0.9f, 0.9f, 0.9f, 1} : Color::White(), dim), disc_);
}

void UiRenderer::AddDropdownList(Dropdown& d) {
    // Option rects are already in screen pixels, so the rows use an identity matrix rather than
    // the dropdown's own.
    const Mat4 screen(1.0f);
    float size = d.captionText ? d.captionText->fontSize() : 36.0f;
    for (int i = 0; i < static_cast<int>(d.options().size()); ++i) {
        UiRect row = d.OptionScreenRect(i);
        Color bg = i == d.value() ? Color{1.0f, 0.9f, 0.55f, 0.97f} : Color{1, 1, 1, 0.95f};
        AddRect(screen, row.min, row.max, bg, textures_.White());
        FontAtlas& f = font();
        // Without a usable font the row backgrounds are still drawn, only without their labels.
        if (!f.ok())
            continue;
        // The row's rect is in screen pixels; text size follows the caption's scale on the screen.
        float scale = d.gameObject()->transform().lossyScale().y;
        UiRect inner{row.min + Vec2(16, 0), row.max - Vec2(16, 0)};
        // The size has to be scaled by hand here because no element matrix does it: a caption of
        // size 36 at scale 0.5 gives labels of 18 pixels.
        layout_.Layout(f, FontAtlas::Bold, d.options()[static_cast<std::size_t>(i)], size * scale, false,
                       TextAlignment::Left, inner);
        Use(f.texture(), true);
        Color ink{0.12f, 0.14f, 0.22f, 1};
        for (const GlyphQuad& g : layout_.glyphs()) {
            Point(screen, g.min, g.uvMin, ink);
            Point(screen, {g.min.x, g.max.y}, {g.uvMin.x, g.uvMax.y}, ink);
            Point(screen, g.max, g.uvMax, ink);
            Point(screen, g.min, g.uvMin, ink);
            Point(screen, g.max, g.uvMax, ink);
            Point(screen, {g.max.x, g.min.y}, {g.uvMax.x, g.uvMin.y}, ink);
        }
    }
}

// Draws an object and then its children, depth first. An inactive or dying object hides its whole
// subtree.
void UiRenderer::DrawObject(const GameObject& o, double realTime) {
    if (!o.activeInHierarchy() || o.IsDestroying())
        return;
    const auto* rt = o.GetComponent<RectTransform>();
    // An object that carries a Canvas adds no graphics of its own, but its children are still
    // visited below.
    if (rt && !o.GetComponent<Canvas>()) {
        Mat4 m = o.transform().localToWorldMatrix();
        UiRect rect = rt->rect();
        // The tint reaches the images and texts on this same object only; children work out their
        // own.
        Color tint = StateTint(o);
        for (const auto& comp : o.components()) {
            const Component* c = comp.get();
            if (!c->isActiveAndEnabled())
                continue;
            if (const auto* img = dynamic_cast<const Image*>(c))
                AddImage(*img, m, rect, tint);
            else if (const auto* txt = dynamic_cast<const Text*>(c))
                AddText(*txt, m, rect, tint);
            else if (const auto* sl = dynamic_cast<const Slider*>(c))
                AddSlider(*sl, m, rect);
        }
        const auto* field = o.GetComponent<InputField>();
        // The caret blinks once a second, visible for the first 0.6: shown at 12.3, hidden at
        // 12.7.
        if (field && field->isFocused() && std::fmod(realTime, 1.0) < 0.6) {
            const Text* shown = field->textComponent.get();
            float h = shown ? shown->fontSize() : rect.size().y * 0.6f;
            float x = rect.max.x - 12;
            if (shown && font().ok() && shown->gameObject()) {
                const auto* srt = shown->gameObject()->GetComponent<RectTransform>();
                // Laid out again because layout_ holds whatever text came last, which need not be
                // this field's.
                layout_.Layout(font(), FaceOf(shown->font()), shown->text(), shown->fontSize(),
                               shown->richText(), shown->alignment(), srt ? srt->rect() : rect);
                // The caret stands 4 units after the text, or at the left edge of the text's rect
                // when there are no glyphs.
                x = layout_.glyphs().empty() ? (srt ? srt->rect() : rect).min.x : layout_.bounds().max.x + 4;
                // The caret's x is now in the text object's space, so the matrix has to change
                // with it.
                m = shown->gameObject()->transform().localToWorldMatrix();
            }
            AddRect(m, {x, -h * 0.5f}, {x + std::max(2.0f, h * 0.08f), h * 0.5f},
                    shown ? shown->color() : Color::Black(), textures_.White());
        }
    }
    for (const Transform* child : o.transform().children())
        DrawObject(*child->gameObject(), realTime);
}

void UiRenderer::DrawCanvas(const Canvas& canvas, double realTime) {
    DrawObject(*canvas.gameObject(), realTime);
}

// Closes the last run, which no later Use call will do. It must run after the last vertex is added
// and before the runs are drawn.
void UiRenderer::Flush() {
    if (!runs_.empty())
        runs_.back().count = static_cast<GLint>(vertices_.size()) - runs_.back().first;
}

// Collects, uploads and draws one frame. The bound framebuffer receives it, and GL state is left
// untouched when there is no UI module or nothing to draw.
void UiRenderer::Draw(int width, int height, double realTime, RenderStats& stats) {
    UiModule* ui = Runtime::Current().FindModule<UiModule>();
    if (!ui)
        return;
    vertices_.clear();
    runs_.clear();
    canvases_.clear();
    for (const Canvas* c : ui->canvases()) {
        if (c && c->isActiveAndEnabled() && c->isRootCanvas())
            canvases_.push_back(c);
    }
    // Insertion sort: stable and in place (a frame allocates nothing).
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        // The strict comparison keeps canvases of equal order in the module's order; with >= they
        // would keep swapping places.
        for (std::size_t j = i; j > 0 && canvases_[j - 1]->sortingOrder > canvases_[j]->sortingOrder; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    }
    for (const Canvas* c : canvases_)
        DrawCanvas(*c, realTime);
    // Added after all the canvases, so the open list covers them whatever their sorting order.
    if (Dropdown* d = ui->expanded(); d && d->isActiveAndEnabled())
        AddDropdownList(*d);
    Flush();
    if (vertices_.empty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Capacity is counted in vertices and at least doubles, so a slowly growing UI seldom
    // reallocates: from 1000, a need for 1200 makes it 2000.
    if (vertices_.size() > capacity_) {
        capacity_ = std::max(vertices_.size(), capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(QuadVertex)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(QuadVertex)),
                    vertices_.data());
    // The UI relies on paint order, so depth testing must not reject later elements; culling is
    // off because a mirrored element reverses its winding. Both are still off when Draw returns.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target's coverage stays right: half transparent over
    // opaque gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    Vec2 screen = Screen::size();
    // Vertices are in Screen::size() units while the viewport uses the width and height passed in.
    glUniform2f(uScreen_, screen.x, screen.y);
    glUniform1i(uTex_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glViewport(0, 0, width, height);
    for (const Run& r : runs_) {
        if (r.count <= 0)
            continue;
        glUniform1f(uText_, r.text ? 1.0f : 0.0f);
        glBindTexture(GL_TEXTURE_2D, r.texture);
        glDrawArrays(GL_TRIANGLES, r.first, r.count);
        ++stats.drawCalls;
        stats.triangles += r.count / 3;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace engine::render
