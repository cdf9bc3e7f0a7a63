// Transient world geometry. Particle quads face the camera; trail ribbons turn about their own line
// towards the camera; blob shadows lie on what a ray straight down meets.
#include "engine/render/WorldBatch.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cstddef>

namespace engine::render {

namespace {
// Gathers the camera's transient quads into one vertex list and splits it into ranges that can be
// drawn one by one. Begin empties the list and stores the camera's axes and position, which the
// Add methods need to turn quads and measure distances. Each Add method appends its vertices and
// ends with Close, which records them as one range. Finish then sorts the ranges and uploads the
// vertices, so it comes after the last Add and before any drawing.
std::uint8_t U8(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

// Attribute 1 gets no array. Colour bytes are normalised, so 255 reaches the shader as 1.0.
void MakeQuadVertexArray(GLuint& vao, GLuint& vbo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    auto stride = static_cast<GLsizei>(sizeof(QuadVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, color)));
}

WorldBatch::WorldBatch() {
    MakeQuadVertexArray(vao_, vbo_);
    // With no array behind attribute 1, a shader that reads it gets this constant, an upward
    // direction. The value is context state and is not stored in the vertex array.
    glVertexAttrib3f(1, 0, 1, 0);
    glBindVertexArray(0);
    vertices_.reserve(4096);
    ranges_.reserve(64);
}

WorldBatch::~WorldBatch() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
}

void WorldBatch::Begin(const Mat4& view, const Vec3& cameraPos) {
    vertices_.clear();
    ranges_.clear();
    rangeStart_ = 0;
    // The inverse of the view matrix is the camera's own transform, so its first two columns are
    // the camera's right and up in world space.
    Mat4 inv = glm::inverse(view);
    right_ = Vec3(inv[0]);
    up_ = Vec3(inv[1]);
    forward_ = Vec3(inv[2]);
    cameraPos_ = cameraPos;
}

void WorldBatch::Vertex(const Vec3& p, const Vec2& uv, const Color& c) {
    vertices_.push_back({{p.x, p.y, p.z}, {uv.x, uv.y}, {U8(c.r), U8(c.g), U8(c.b), U8(c.a)}});
}

// Corners must go round the rim, starting where uv is (0, 0). The two triangles share the diagonal
// from q[0] to q[2].
void WorldBatch::Quad(const Vec3 q[4], const Color& c) {
    Vertex(q[0], {0, 0}, c);
    Vertex(q[1], {1, 0}, c);
    Vertex(q[2], {1, 1}, c);
    Vertex(q[0], {0, 0}, c);
    Vertex(q[2], {1, 1}, c);
    Vertex(q[3], {0, 1}, c);
}

// Makes one range of everything added since the last Close; with no new vertices it adds none.
// Three particles after Begin give a range of 18 vertices from 0, and the next starts at 18. The
// point at stands for the whole range when it is sorted by distance.
void WorldBatch::Close(GLuint texture, Blend blend, bool shadow, const Vec3& at) {
    auto end = static_cast<GLint>(vertices_.size());
    if (end > rangeStart_)
        ranges_.push_back(
            {rangeStart_, end - rangeStart_, texture, blend, shadow, glm::distance(at, cameraPos_)});
    rangeStart_ = end;
}

void WorldBatch::AddParticles(const ParticleSystem& ps, Blend blend, GLuint texture) {
    const auto& list = ps.particles();
    if (list.empty())
        return;
    Vec3 centre(0.0f);
    for (const Particle& p : list) {
        // The share of life that is over, from 0 to 1. A lifetime of zero counts as finished and
        // also avoids the division.
        float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        const Color& e = ps.endColor;
        // endColor multiplies the particle's own colour, with a factor that slides from 1 to its
        // value: 0.2 at half life gives 1 - 0.8 * 0.5 = 0.6. endSize works the same way.
        Color c{p.color.r * (1 + (e.r - 1) * t), p.color.g * (1 + (e.g - 1) * t),
                p.color.b * (1 + (e.b - 1) * t), p.color.a * (1 + (e.a - 1) * t)};
        float half = 0.5f * p.size * (1 + (ps.endSize - 1) * t);
        Vec3 r = right_ * half, u = up_ * half;
        Vec3 q[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
        Quad(q, c);
        centre += p.position;
    }
    // The system is sorted as one range by its average position; its particles keep their list
    // order.
    Close(texture, blend, false, centre / static_cast<float>(list.size()));
}

void WorldBatch::AddTrail(const TrailRenderer& trail, Blend blend, GLuint texture, double now) {
    const auto& pts = trail.points();
    if (pts.size() < 2)
        return;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        // The share of the trail's time since each point was born, so now must come from the same
        // clock as born.
        float t0 =
            trail.time > 0 ? std::clamp(static_cast<float>((now - pts[i].born) / trail.time), 0.0f, 1.0f) : 1;
        float t1 = trail.time > 0
                       ? std::clamp(static_cast<float>((now - pts[i + 1].born) / trail.time), 0.0f, 1.0f)
                       : 1;
        Vec3 a = pts[i].position, b = pts[i + 1].position;
        // Perpendicular to both the segment and the line to the camera, so the ribbon shows its
        // broad side.
        Vec3 side = glm::cross(b - a, cameraPos_ - a);
        float len = glm::length(side);
        // The cross product vanishes when two points coincide or the segment points at the camera;
        // dividing by that length would spoil the vertices, so the camera's right is used.
        side = len > 1e-6f ? side / len : right_;
        // Width runs from startWidth at age 0 to endWidth at full age: from 1 to 0, a point at
        // half its time is 0.5 wide, or 0.25 to each side.
        Vec3 wa = side * (0.5f * (trail.endWidth + (trail.startWidth - trail.endWidth) * (1 - t0)));
        Vec3 wb = side * (0.5f * (trail.endWidth + (trail.startWidth - trail.endWidth) * (1 - t1)));
        Color ca = Color::Lerp(trail.startColor, trail.endColor, t0),
              cb = Color::Lerp(trail.startColor, trail.endColor, t1);
        Vertex(a - wa, {0, 0}, ca);
        Vertex(a + wa, {1, 0}, ca);
        Vertex(b + wb, {1, 1}, cb);
        Vertex(a - wa, {0, 0}, ca);
        Vertex(b + wb, {1, 1}, cb);
        Vertex(b - wb, {0, 1}, cb);
    }
    Close(texture, blend, false, pts.back().position);
}

void WorldBatch::AddSprite(const SpriteRenderer& s, const Mat4& model, GLuint texture, float aspect) {
    // The sprite is one unit high and aspect units wide, centred on the model's origin.
    float hx = 0.5f * aspect, hy = 0.5f;
    float fx = s.flipX ? -1.0f : 1.0f, fy = s.flipY ? -1.0f : 1.0f;
    Vec3 q[4];
    const Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    for (int i = 0; i < 4; ++i)
        q[i] = Vec3(model * Vec4(corners[i].x * fx, corners[i].y * fy, 0, 1));
    Quad(q, s.color);
    Close(texture, Blend::Alpha, false, Vec3(model[3]));
}

void WorldBatch::AddShadow(const BlobShadow& shadow, GLuint texture) {
    const GameObject* o = shadow.gameObject();
    const Transform& t = o->transform();
    // The ray starts half a unit up so that it still meets ground level with the object's origin.
    // The same 0.5 is added to the ray's length and taken off the hit distance.
    Vec3 from = t.position() + Vec3(0, 0.5f, 0);
    RaycastHit hit;
    // Leaves out the object's whole layer, so the ray cannot stop at its own colliders; other
    // objects on that layer receive no shadow from it either.
    LayerMask others(~(1u << o->layer()) & ~(1u << Physics::kIgnoreRaycastLayer));
    if (!Physics::Raycast(from, Vec3(0, -1, 0), hit, shadow.maxDistance + 0.5f, others,
                          QueryTriggerInteraction::Ignore))
        return;
    // Fades with height: with maxDistance 4 and ground 1 unit below, the hit is at 1.5 and the
    // fade is 1 - 1/4 = 0.75.
    float fade = 1.0f - std::clamp((hit.distance - 0.5f) / std::max(shadow.maxDistance, 0.01f), 0.0f, 1.0f);
    Vec3 n = glm::normalize(hit.normal);
    // Takes the part of forward that lies in the surface, so the blob turns with the object and
    // follows the slope. Nothing is left of it when the object faces along the normal, hence the
    // fixed direction below.
    Vec3 fwd = t.forward() - n * glm::dot(t.forward(), n);
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
    Vec3 side = glm::cross(n, fwd);
    // Lifted slightly off the surface so that the two do not fight for depth.
    Vec3 c = hit.point + n * 0.04f;
    Vec3 a = side * (shadow.size.x * 0.5f), b = fwd * (shadow.size.y * 0.5f);
    Vec3 q[4] = {c - a - b, c + a - b, c + a + b, c - a + b};
    Quad(q, Color{0, 0, 0, shadow.opacity * fade});
    Close(texture, Blend::Alpha, true, c);
}

void WorldBatch::Finish() {
    // Only the ranges move. Their first indices still match the vertices, which stay in the order
    // they were added.
    std::sort(ranges_.begin(), ranges_.end(), [](const WorldRange& a, const WorldRange& b) {
        if (a.shadow != b.shadow)
            return a.shadow;
        return a.distance > b.distance;
    });
    if (vertices_.empty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    auto bytes = static_cast<GLsizeiptr>(vertices_.size() * sizeof(QuadVertex));
    if (vertices_.size() > capacity_) {
        capacity_ = std::max(vertices_.size(), capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(QuadVertex)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
}

}  // namespace engine::render
