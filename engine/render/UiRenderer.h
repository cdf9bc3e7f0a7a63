// Draws the UI model over the frame: canvases in sorting order, each element after its parent. Images
// (every type and fill), texts with "<size=N>" runs and an outline for light text, buttons tinted while
// pressed or not interactable, sliders as track, fill and knob, the focused text field's caret and an
// open dropdown's option list on top. One reused vertex buffer, drawn in texture runs.
#pragma once

#include "engine/render/FontAtlas.h"
#include "engine/render/GlProgram.h"
#include "engine/render/ImageFill.h"
#include "engine/render/ScenePass.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextureCache.h"
#include "engine/render/WorldBatch.h"

#include <memory>
#include <vector>

namespace engine {
class Canvas;
class Dropdown;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace engine::render {

class UiRenderer {
  public:
    explicit UiRenderer(TextureCache& textures);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Build(std::string& error);
    // Draws every live root canvas into the bound framebuffer of the screen's size.
    void Draw(int width, int height, double realTime, RenderStats& stats);
    FontAtlas& font();

  private:
    struct Run {
        GLint first;
        GLsizei count;
        GLuint texture;
        bool text;
    };
    void DrawCanvas(const Canvas& canvas, double realTime);
    void DrawObject(const GameObject& o, double realTime);
    void AddImage(const Image& image, const Mat4& m, const UiRect& rect, const Color& tint);
    void AddText(const Text& text, const Mat4& m, const UiRect& rect, const Color& tint);
    void AddSlider(const Slider& slider, const Mat4& m, const UiRect& rect);
    void AddDropdownList(Dropdown& dropdown);
    void AddRect(const Mat4& m, const Vec2& lo, const Vec2& hi, const Color& c, GLuint texture);
    void Point(const Mat4& m, const Vec2& p, const Vec2& uv, const Color& c);
    void Use(GLuint texture, bool text);
    void Flush();

    TextureCache& textures_;
    std::unique_ptr<FontAtlas> font_;
    GlProgram program_;
    GLint uScreen_ = -1, uTex_ = -1, uText_ = -1;
    GLuint vao_ = 0, vbo_ = 0, disc_ = 0;
    std::size_t capacity_ = 0;
    std::vector<QuadVertex> vertices_;
    std::vector<Run> runs_;
    std::vector<UiPoint> points_;
    std::vector<const Canvas*> canvases_;
    TextLayout layout_;
    Ref<Dropdown> open_;
};

}  // namespace engine::render
