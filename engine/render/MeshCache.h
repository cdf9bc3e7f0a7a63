// GPU copies of meshes: one vertex and index buffer per mesh, made on first draw and refilled only
// when the mesh's version changes. Entries of meshes that are gone are freed by Sweep().
#pragma once

#include "engine/core/Object.h"
#include "engine/mesh/Mesh.h"

#include "engine/render/Gl.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine::render {

// Interleaved vertex of a mesh on the GPU.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};

struct GpuMesh {
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    GLsizei indexCount = 0;
    std::size_t vertexCapacity = 0;
    std::size_t indexCapacity = 0;
    std::uint64_t version = ~0ull;
    Bounds bounds;
    std::weak_ptr<ObjectSlot> alive;
};

// Sets up a vertex array for MeshVertex data in `vbo` with the indices in `ibo` (left unbound).
void MakeMeshVertexArray(GLuint vao, GLuint vbo, GLuint ibo);

// The object behind a slot still exists.
bool Alive(const std::weak_ptr<ObjectSlot>& slot);

class MeshCache {
  public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    // The mesh's buffers, uploaded now if the mesh is new or changed; null for an empty mesh.
    const GpuMesh* Get(const Mesh& mesh);
    // Frees buffers of meshes that no longer exist.
    void Sweep();
    std::size_t size() const { return entries_.size(); }
    // Uploads since creation (tests check that unchanged meshes are not uploaded again).
    std::uint64_t uploads() const { return uploads_; }

  private:
    void Upload(const Mesh& mesh, GpuMesh& g);
    std::unordered_map<const Mesh*, GpuMesh> entries_;
    std::vector<MeshVertex> staging_;
    std::vector<std::uint32_t> indices_;
    std::vector<Vec3> normals_;
    std::uint64_t uploads_ = 0;
};

}  // namespace engine::render
