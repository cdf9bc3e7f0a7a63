// One camera's view of the running scenes: the static batches and the other mesh renderers culled
// against the view frustum, opaque ones front to back and transparent ones back to front, then the
// frame's particles, trails, sprites and blob shadows. What there is to draw (the live drawing
// components the batches do not draw) is listed by a walk of the scenes made only when the hierarchy
// changed; each view goes over that list. Draw lists are reused from frame to frame, and GL state is
// set only where it changes from one draw to the next.
#pragma once

#include "engine/core/Curve.h"
#include "engine/fx/Renderer.h"
#include "engine/render/GlProgram.h"
#include "engine/render/MeshCache.h"
#include "engine/render/RenderStats.h"
#include "engine/render/StaticBatches.h"
#include "engine/render/TextureCache.h"
#include "engine/render/WorldBatch.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace engine::render {

struct View {
    Mat4 view{1.0f};
    Mat4 proj{1.0f};
    Mat4 viewProj{1.0f};
    Vec3 position{0.0f};
    LayerMask mask = LayerMask::Everything();
};

// What lights a frame: the sun, the ambient light, the fog.
struct Lighting {
    Vec3 sunDirection{0.3f, -0.8f, 0.5f};
    Vec3 sunColor{1.0f};
    Vec3 skyAmbient{0.5f};
    Vec3 groundAmbient{0.3f};
    Vec4 fog{0.0f};  // mode, start, end, density
    Vec3 fogColor{0.5f};
};

enum class ShaderKind : std::uint8_t { Lit, Unlit, Transparent, Additive };

class ScenePass {
  public:
    ScenePass(MeshCache& meshes, TextureCache& textures);
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;
    bool Build(std::string& error);
    // Once per drawn frame, before the views: the static batches and the list of what is drawn catch
    // up with the scenes.
    void BeginFrame(Runtime& rt);
    // How many times the scenes were walked for what is drawn (for tests and benchmarks).
    std::uint64_t gathers() const { return gathers_; }
    const StaticBatches& statics() const { return statics_; }
    // Draws the view; `between` runs after the opaque meshes (the sky fills what they left).
    template <class F>
    void Draw(const View& view, const Lighting& light, double now, RenderStats& stats, F&& between) {
        DrawOpaque(view, light, now, stats);
        between();
        DrawTransparent(view, light, stats);
    }

  private:
    struct Item {
        const GpuMesh* mesh;
        Mat4 model;
        Color color;
        GLuint texture;
        ShaderKind kind;
        float distance;
    };
    enum class DrawKind : std::uint8_t { Mesh, Particles, Trail, Sprite, Shadow };
    struct Drawable {
        const Component* component;
        const GameObject* object;
        DrawKind kind;
    };
    struct MeshUniforms {
        GLint model, normalMatrix, viewProj, tex, baseColor, lit, fogToBlack, sunDir, sunColor, sky, ground,
            cameraPos, fog, fogColor;
    };
    struct QuadUniforms {
        GLint viewProj, tex, fogToBlack, cameraPos, fog, fogColor;
    };

    void DrawOpaque(const View& view, const Lighting& light, double now, RenderStats& stats);
    void DrawTransparent(const View& view, const Lighting& light, RenderStats& stats);
    void Collect(const View& view, double now, RenderStats& stats);
    void Gather(Runtime& rt);
    void CollectOne(const Drawable& d, const View& view, double now, RenderStats& stats);
    void AddMesh(const MeshRenderer& r, const GameObject& o, const View& view, RenderStats& stats);
    ShaderKind KindOf(const Material* m);
    void DrawItems(const std::vector<Item>& items, const View& view, const Lighting& light,
                   RenderStats& stats);
    void DrawOpaqueItems(const View& view, const Lighting& light, RenderStats& stats);
    void DrawWorld(bool shadows, const View& view, const Lighting& light, RenderStats& stats);
    void SetBlend(ShaderKind kind);
    void DrawBatches(const View& view, const Lighting& light, RenderStats& stats);
    void SetFrameUniforms(const MeshUniforms& u, const View& view, const Lighting& l);

    MeshCache& meshes_;
    TextureCache& textures_;
    WorldBatch world_;
    StaticBatches statics_;
    GlProgram meshProgram_, batchProgram_, quadProgram_;
    MeshUniforms mu_{}, bu_{};
    QuadUniforms qu_{};
    std::vector<Item> opaque_, transparent_;
    // The opaque items of a view drawn instanced: a run per mesh, texture and shader, in the order of
    // their nearest member, their instances in one buffer filled per view.
    struct Run {
        const GpuMesh* mesh;
        GLuint texture;
        ShaderKind kind;
        std::uint32_t first, count;
    };
    std::vector<Run> runs_;
    std::vector<std::uint32_t> runOf_;
    std::vector<InstanceData> runInstances_;
    GLuint runBuffer_ = 0, runVao_ = 0;
    std::size_t runRoom_ = 0;
    // The live drawing components the batches leave to the views, in the scenes' order, as of the
    // hierarchy serial and active scene they were gathered for.
    std::vector<Drawable> drawables_;
    std::uint64_t gatherSerial_ = ~0ull;
    const Scene* gatherScene_ = nullptr;
    std::uint64_t gathers_ = 0;
    std::vector<const StaticBatch*> order_;     // the static batches a view sees, front to back
    std::unordered_set<std::uint64_t> warned_;  // materials with an unknown shader, warned once
    float planes_[6][4] = {};
};

}  // namespace engine::render
