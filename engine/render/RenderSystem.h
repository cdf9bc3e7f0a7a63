// The renderer, an engine module of a runtime (its state lives in the runtime's render slot). Each
// frame: every base camera in depth order draws its viewport (sky gradient, solid colour or depth
// clear, then the scene), then each camera of its overlay stack over it with the depth cleared; the
// image is composed onto the target with the motion blur of an active post-processing volume, and
// the UI goes on top. It reads the game's objects and changes none of them. Needs a current GL context;
// GL itself stays inside engine/render (this header names none of it).
#pragma once

#include "engine/core/RuntimeModule.h"
#include "engine/render/RenderStats.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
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

    // Draws the running scenes and the UI into the framebuffer named `target` (0: the window) of
    // width x height pixels.
    void RenderFrame(int width, int height, unsigned int target = 0);
    // The pixels of the framebuffer `target` as RGBA8 rows from the top (as image files store them).
    static void ReadPixels(int width, int height, std::vector<std::uint8_t>& rgbaTopDown,
                           unsigned int target = 0);
    // Waits until the GPU has carried out everything asked of it so far (to time whole frames).
    static void Finish();

    const RenderStats& stats() const;
    // How many times mesh buffers were uploaded to the GPU so far (a mesh is uploaded again only when
    // it changed).
    std::uint64_t meshUploads() const;
    const std::string& glRenderer() const;
    // How many times the scenes were walked for what is drawn (only when the hierarchy changed), and
    // how many static batch members were let go to be drawn on their own.
    std::uint64_t sceneWalks() const;
    std::size_t staticsReleased() const;

  private:
    class Gpu;  // the GL objects and the drawing, in RenderSystem.cpp
    std::unique_ptr<Gpu> gpu_;
};

}  // namespace engine::render
