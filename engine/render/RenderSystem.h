// The renderer, an engine module of a runtime (its state lives in the runtime's render slot). Each
// frame: every base camera in depth order draws its viewport (sky gradient, solid colour or depth
// clear, then the scene), then each camera of its overlay stack over it with the depth cleared; the
// image is composed onto the target with the motion blur of an active post-processing volume, and
// the UI goes on top. It reads the game's objects and changes none of them. Needs a current GL context.
#pragma once

#include "engine/core/RuntimeModule.h"
#include "engine/render/MeshCache.h"
#include "engine/render/ScenePass.h"
#include "engine/render/TextureCache.h"
#include "engine/render/UiRenderer.h"

#include "engine/render/Gl.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Runtime;
}  // namespace engine

namespace engine::render {

class RenderSystem final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Render;
    static constexpr const char* kName = "render";

    // Installs the renderer into rt with the current GL context; null with the reason in `error`.
    static RenderSystem* Install(Runtime& rt, std::string& error);

    RenderSystem();
    ~RenderSystem() override;

    // Draws the running scenes and the UI into `target` (0: the window) of width x height pixels.
    void RenderFrame(int width, int height, GLuint target = 0);
    // The pixels of the framebuffer `target` as RGBA8 rows from the top (as image files store them).
    static void ReadPixels(int width, int height, std::vector<std::uint8_t>& rgbaTopDown, GLuint target = 0);

    const RenderStats& stats() const { return stats_; }
    MeshCache& meshes() { return meshes_; }
    const std::string& glRenderer() const { return glRenderer_; }

  private:
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
    };
    bool Init(std::string& error);
    void EnsureTargets(int width, int height);
    void FreeTargets();
    void DrawCamera(Camera& camera, int width, int height, const Lighting& light, bool overlay);
    void DrawSky(const View& view);
    Lighting FrameLighting() const;
    float MotionBlurAmount(float& radial) const;
    void Compose(GLuint target, int width, int height, float blur, float radial);
    void GatherCameras();

    MeshCache meshes_;
    TextureCache textures_;
    ScenePass scene_;
    UiRenderer ui_;
    GlProgram sky_, compose_;
    GLint skyInvViewProj_ = -1, skyCamera_ = -1, skyTop_ = -1, skyHorizon_ = -1, skyBelow_ = -1;
    GLint composeCurrent_ = -1, composeHistory_ = -1, composeBlend_ = -1, composeRadial_ = -1;
    GLuint emptyVao_ = 0;
    Target targets_[2];
    int current_ = 0;
    bool historyValid_ = false;
    int width_ = 0, height_ = 0;
    std::vector<Camera*> cameras_;
    RenderStats stats_;
    std::string glRenderer_;
    std::uint64_t frames_ = 0;
};

}  // namespace engine::render
