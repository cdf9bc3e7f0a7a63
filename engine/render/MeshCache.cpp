// Mesh upload: interleaving, smooth normals for meshes that bring none, and buffer reuse.
#include "engine/render/MeshCache.h"

#include <algorithm>
#include <cstddef>

namespace engine::render {

namespace {

// Turns meshes into interleaved GPU buffers and keeps them for reuse. Get finds the entry by the
// mesh's address, uses its weak slot to tell whether the mesh that made it still lives, and calls
// Upload when the stored version differs. Upload packs vertices and indices into staging vectors
// shared by all meshes, with SmoothNormals filling in missing normals. Sweep drops entries whose
// mesh is gone. A GL context must be current for these calls and for the destructor.
std::uint8_t Unorm8(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Area-weighted vertex normals from the triangles.
void SmoothNormals(const Mesh& mesh, std::vector<Vec3>& out) {
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    out.assign(v.size(), Vec3(0.0f));
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        auto a = static_cast<std::size_t>(t[i]), b = static_cast<std::size_t>(t[i + 1]),
             c = static_cast<std::size_t>(t[i + 2]);
        // The cross product is left unnormalized: its length is twice the triangle's area, so
        // large triangles pull the shared normal harder.
        Vec3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
        out[a] += n;
        out[b] += n;
        out[c] += n;
    }
    for (Vec3& n : out) {
        float len = glm::length(n);
        // Vertices without a triangle, or with only degenerate ones, sum to about zero; they get
        // an up vector instead of a division by zero.
        n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
    }
}

}  // namespace

void MakeMeshVertexArray(GLuint vao, GLuint vbo, GLuint ibo) {
    glBindVertexArray(vao);
    // Each attribute pointer records the buffer bound here at the time of its call, and the index
    // buffer binding is stored in the vertex array itself, so both are bound after the array.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    // The colour bytes are normalized, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glBindVertexArray(0);
}

// The slot can outlive its object, so both the lock and the object pointer are tested.
bool Alive(const std::weak_ptr<ObjectSlot>& slot) {
    auto s = slot.lock();
    return s && s->object;
}

MeshCache::~MeshCache() {
    for (auto& [mesh, g] : entries_) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
    }
}

const GpuMesh* MeshCache::Get(const Mesh& mesh) {
    if (mesh.vertices().empty() || mesh.triangles().empty())
        return nullptr;
    auto [it, fresh] = entries_.try_emplace(&mesh);
    GpuMesh& g = it->second;
    // An address alone does not identify a mesh, since a new one may be allocated where an old one
    // was freed; the slot tells them apart.
    if (fresh || !Alive(g.alive)) {
        if (!fresh) {
            // Another mesh now lives at this address: start over.
            glDeleteVertexArrays(1, &g.vao);
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
            // The reset also sets both capacities to zero and the version to its all-ones start
            // value, so Upload below allocates storage for the new buffers.
            g = GpuMesh{};
        }
        g.alive = mesh.Slot();
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        MakeMeshVertexArray(g.vao, g.vbo, g.ibo);
    }
    if (g.version != mesh.version())
        Upload(mesh, g);
    // The pointer stays good while other meshes are added, as unordered_map does not move its
    // elements, but not past a Sweep that erases this entry.
    return &g;
}

void MeshCache::Upload(const Mesh& mesh, GpuMesh& g) {
    const auto& v = mesh.vertices();
    const auto& uv = mesh.uv();
    const auto& col = mesh.colors();
    const std::vector<Vec3>* normals = &mesh.normals();
    // Normals count only when there is one for each vertex; a partial set is replaced as a whole.
    if (normals->size() != v.size()) {
        SmoothNormals(mesh, normals_);
        normals = &normals_;
    }
    staging_.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        MeshVertex& o = staging_[i];
        o.position[0] = v[i].x, o.position[1] = v[i].y, o.position[2] = v[i].z;
        const Vec3& n = (*normals)[i];
        o.normal[0] = n.x, o.normal[1] = n.y, o.normal[2] = n.z;
        // Missing uvs become zero and missing colours white, vertex by vertex, so shorter arrays
        // are allowed.
        Vec2 t = i < uv.size() ? uv[i] : Vec2(0.0f);
        o.uv[0] = t.x, o.uv[1] = t.y;
        Color c = i < col.size() ? col[i] : Color::White();
        o.color[0] = Unorm8(c.r), o.color[1] = Unorm8(c.g), o.color[2] = Unorm8(c.b),
        o.color[3] = Unorm8(c.a);
    }
    const auto& t = mesh.triangles();
    indices_.resize(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        indices_[i] = static_cast<std::uint32_t>(t[i]);
    // Binding an index buffer changes the vertex array bound at that moment, so none may be bound
    // here.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    auto vbytes = static_cast<GLsizeiptr>(staging_.size() * sizeof(MeshVertex));
    // Storage grows but does not shrink: after 100 vertices, an upload of 60 rewrites the front of
    // the same buffer, and one of 120 allocates anew.
    if (staging_.size() > g.vertexCapacity) {
        glBufferData(GL_ARRAY_BUFFER, vbytes, staging_.data(), GL_DYNAMIC_DRAW);
        g.vertexCapacity = staging_.size();
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, staging_.data());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    auto ibytes = static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t));
    if (indices_.size() > g.indexCapacity) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, indices_.data(), GL_DYNAMIC_DRAW);
        g.indexCapacity = indices_.size();
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, indices_.data());
    }
    // The draw count comes from this upload, not from the capacity, so stale indices behind it are
    // not drawn.
    g.indexCount = static_cast<GLsizei>(indices_.size());
    g.version = mesh.version();
    g.bounds = mesh.bounds();
    ++uploads_;
}

void MeshCache::Sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!Alive(it->second.alive)) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::render
