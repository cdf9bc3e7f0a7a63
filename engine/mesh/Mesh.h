// Mesh data the game writes and a renderer or a mesh collider reads: vertices, UVs, triangles and
// vertex colours, plus the MeshFilter component that puts a mesh on an object. A mesh counts its
// changes so a renderer knows when to upload it again.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Axis-aligned box: centre and full size.
struct Bounds {
    Vec3 center{0.0f};
    Vec3 size{0.0f};
    Vec3 extents() const { return size * 0.5f; }
    Vec3 min() const { return center - size * 0.5f; }
    Vec3 max() const { return center + size * 0.5f; }
    bool Contains(const Vec3& p) const;
    // Grows the box so that it holds p.
    void Encapsulate(const Vec3& p);
    static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, hi - lo}; }
};

// A mesh is a data asset (content may hold one as {"kind": "asset", "type": "Mesh", ...}) and is
// also made at run time (skid marks). Triangles index the vertices, three per triangle.
class Mesh final : public DataAsset {
    BRIM_TYPE(Mesh)
  public:
    Mesh() = default;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Vec2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }
    const std::vector<Color>& colors() const { return colors_; }
    const std::vector<Vec3>& normals() const { return normals_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // Each setter takes a vector over, or copies a span into the room the mesh already has (a mesh
    // rebuilt every frame, like a skid mark, then allocates nothing).
    void SetVertices(std::vector<Vec3>&& v);
    void SetVertices(std::span<const Vec3> v);
    void SetUVs(std::vector<Vec2>&& uv);
    void SetUVs(std::span<const Vec2> uv);
    // Triangles whose index count is not a multiple of 3, or that name a missing vertex, are refused
    // (logged) and the previous triangles stay.
    bool SetTriangles(std::vector<int>&& tris);
    bool SetTriangles(std::span<const int> tris);
    void SetColors(std::vector<Color>&& c);
    void SetColors(std::span<const Color> c);
    void SetNormals(std::vector<Vec3>&& n);
    void SetNormals(std::span<const Vec3> n);
    void Clear();
    // Room for this many vertices (in every vertex array) and triangle indices, so later setters
    // up to those sizes allocate nothing.
    void Reserve(std::size_t vertices, std::size_t indices);

    // Box around the vertices (local space).
    Bounds bounds() const;
    // Bumped by every change.
    std::uint64_t version() const { return version_; }
    // Index problems, empty when the triangles are usable.
    std::string Validate() const;

    static void Describe(Fields& f);

  private:
    bool TrianglesUsable(std::span<const int> tris) const;

    std::vector<Vec3> vertices_;
    std::vector<Vec2> uv_;
    std::vector<int> triangles_;
    std::vector<Color> colors_;
    std::vector<Vec3> normals_;
    std::uint64_t version_ = 0;
};

// Holds the mesh an object shows. Copies of an object share the mesh, as templates do.
class MeshFilter final : public Component {
    BRIM_TYPE(MeshFilter)
  public:
    std::shared_ptr<Mesh> mesh;

    Mesh* sharedMesh() const { return mesh.get(); }
    void SetMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

    static void Describe(Fields& f);
};

// Meshes in content fields: null, {"asset": "path/to/mesh"}, or the mesh inline
// ({"vertices": [[x,y,z], ...], "triangles": [...], "uv": [...], "colors": [...]}).
template <>
struct FieldCodec<std::shared_ptr<Mesh>> {
    static void Read(const Json& j, std::shared_ptr<Mesh>& v, ReadContext& ctx);
    static void Write(const std::shared_ptr<Mesh>& v, Json& out, WriteContext& ctx);
    static void Copy(const std::shared_ptr<Mesh>& src, std::shared_ptr<Mesh>& dst, CopyContext&) {
        dst = src;
    }
};

// Registers Mesh, MeshFilter and the built-in primitive meshes' content kind (safe to call twice).
void RegisterMeshTypes();

}  // namespace engine
