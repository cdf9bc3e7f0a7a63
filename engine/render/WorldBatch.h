// Geometry made anew each frame in world space: particles as camera-facing quads (colour and size over
// their life), trail ribbons, sprite quads and blob shadows. Everything goes into one reused vertex
// buffer, uploaded once per view and drawn in ranges (alpha or additive, back to front).
#pragma once

#include "engine/fx/Light.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/render/GlProgram.h"

#include "engine/render/Gl.h"

#include <cstdint>
#include <vector>

namespace engine::render {

struct QuadVertex {
    float position[3];
    float uv[2];
    std::uint8_t color[4];
};

// A vertex array and buffer for QuadVertex data (position at attribute 0, uv at 2, colour at 3); the
// array is left bound for the caller to finish.
void MakeQuadVertexArray(GLuint& vao, GLuint& vbo);

enum class Blend : std::uint8_t { Alpha, Additive };

struct WorldRange {
    GLint first;
    GLsizei count;
    GLuint texture;
    Blend blend;
    bool shadow;  // drawn right after the opaque meshes
    float distance;
};

class WorldBatch {
  public:
    WorldBatch();
    ~WorldBatch();
    WorldBatch(const WorldBatch&) = delete;
    WorldBatch& operator=(const WorldBatch&) = delete;

    void Begin(const Mat4& view, const Vec3& cameraPos);
    void AddParticles(const ParticleSystem& ps, Blend blend, GLuint texture);
    void AddTrail(const TrailRenderer& trail, Blend blend, GLuint texture, double now);
    void AddSprite(const SpriteRenderer& sprite, const Mat4& model, GLuint texture, float aspect);
    void AddShadow(const BlobShadow& shadow, GLuint texture);
    // Uploads the frame's vertices and orders the ranges (shadows first, then back to front).
    void Finish();

    const std::vector<WorldRange>& ranges() const { return ranges_; }
    GLuint vao() const { return vao_; }
    bool empty() const { return ranges_.empty(); }

  private:
    void Vertex(const Vec3& p, const Vec2& uv, const Color& c);
    void Quad(const Vec3 corners[4], const Color& c);
    void Close(GLuint texture, Blend blend, bool shadow, const Vec3& at);

    std::vector<QuadVertex> vertices_;
    std::vector<WorldRange> ranges_;
    GLint rangeStart_ = 0;
    Vec3 right_{1, 0, 0}, up_{0, 1, 0}, forward_{0, 0, 1};
    Vec3 cameraPos_{0.0f};
    GLuint vao_ = 0, vbo_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace engine::render
