// Mesh data and the mesh filter component, with their content field descriptions.
#include "engine/mesh/Mesh.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/mesh/GltfImport.h"
#include "engine/mesh/Primitives.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace engine {

// Holds mesh data and moves it to and from content files. The mesh setters and Clear raise
// version_, so a holder of an older number can tell that the data changed. Triangles are checked
// against the vertices present at the time of the call, so vertices have to be set first. Content
// reading fills the vectors through the described fields instead of the setters and validates the
// finished mesh. A shared mesh is stored either as an asset path or inline.
bool Bounds::Contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// Grows the box just enough: x from 0 to 2 with a point at 5 becomes 0 to 5, and a point inside
// leaves the extent as it was.
void Bounds::Encapsulate(const Vec3& p) {
    Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    *this = FromMinMax(lo, hi);
}

void Mesh::SetVertices(std::vector<Vec3>&& v) {
    vertices_ = std::move(v);
    ++version_;
}

// Copies into the vector's existing storage, which is reused when large enough; the moving
// overload takes over the caller's buffer instead.
void Mesh::SetVertices(std::span<const Vec3> v) {
    vertices_.assign(v.begin(), v.end());
    ++version_;
}

void Mesh::SetUVs(std::vector<Vec2>&& uv) {
    uv_ = std::move(uv);
    ++version_;
}

void Mesh::SetUVs(std::span<const Vec2> uv) {
    uv_.assign(uv.begin(), uv.end());
    ++version_;
}

// Decides before anything is stored, so a refused list leaves both triangles_ and version_ as they
// were. With 4 vertices the valid indices are 0 to 3, and {0, 1, 4} is refused.
bool Mesh::TrianglesUsable(std::span<const int> tris) const {
    if (tris.size() % 3 != 0) {
        Log::Errorf("Mesh '{}': {} triangle indices is not a multiple of 3; triangles unchanged", name(),
                    tris.size());
        return false;
    }
    // The range first, in one pass the compiler can vectorise (a skid mark hands its whole strip over
    // as it grows); the first bad index is looked for only when there is one.
    int lo = 0, hi = 0;
    if (!tris.empty()) {
        lo = hi = tris[0];
        for (int i : tris) {
            lo = std::min(lo, i);
            hi = std::max(hi, i);
        }
    }
    if (lo >= 0 && hi < vertexCount())
        return true;
    for (int i : tris) {
        if (i < 0 || i >= vertexCount()) {
            Log::Errorf("Mesh '{}': triangle index {} is out of range ({} vertices); triangles unchanged",
                        name(), i, vertexCount());
            return false;
        }
    }
    // Reached only by an empty list on a mesh without vertices: hi stays 0, which is not below a
    // count of 0, yet there is no bad index.
    return true;
}

bool Mesh::SetTriangles(std::vector<int>&& tris) {
    if (!TrianglesUsable(tris))
        return false;
    triangles_ = std::move(tris);
    ++version_;
    return true;
}

bool Mesh::SetTriangles(std::span<const int> tris) {
    if (!TrianglesUsable(tris))
        return false;
    triangles_.assign(tris.begin(), tris.end());
    ++version_;
    return true;
}

void Mesh::SetColors(std::vector<Color>&& c) {
    colors_ = std::move(c);
    ++version_;
}

void Mesh::SetColors(std::span<const Color> c) {
    colors_.assign(c.begin(), c.end());
    ++version_;
}

void Mesh::SetNormals(std::vector<Vec3>&& n) {
    normals_ = std::move(n);
    ++version_;
}

void Mesh::SetNormals(std::span<const Vec3> n) {
    normals_.assign(n.begin(), n.end());
    ++version_;
}

// Only capacity changes here, not content, so version_ stays. UVs, colours and normals are sized
// per vertex.
void Mesh::Reserve(std::size_t vertices, std::size_t indices) {
    vertices_.reserve(vertices);
    uv_.reserve(vertices);
    colors_.reserve(vertices);
    normals_.reserve(vertices);
    triangles_.reserve(indices);
}

void Mesh::Clear() {
    vertices_.clear();
    uv_.clear();
    triangles_.clear();
    colors_.clear();
    normals_.clear();
    ++version_;
}

Bounds Mesh::bounds() const {
    if (vertices_.empty())
        return {};
    // Starting from a real vertex keeps the origin out of the box: x values 2 and 5 give 2 to 5,
    // not 0 to 5.
    Vec3 lo = vertices_.front(), hi = vertices_.front();
    for (const Vec3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return Bounds::FromMinMax(lo, hi);
}

// An empty string means the triangles are usable; otherwise it describes the first problem found.
// Nothing is logged, so the caller decides how to report it.
std::string Mesh::Validate() const {
    if (triangles_.size() % 3 != 0)
        return fmt::format("{} triangle indices is not a multiple of 3", triangles_.size());
    for (std::size_t k = 0; k < triangles_.size(); ++k) {
        int i = triangles_[k];
        if (i < 0 || i >= vertexCount()) {
            return fmt::format("triangle index {} (entry {}) is out of range ({} vertices)", i, k,
                               vertexCount());
        }
    }
    return {};
}

void Mesh::Describe(Fields& f) {
    f.Field("vertices", &Mesh::vertices_);
    f.Field("uv", &Mesh::uv_);
    f.Field("triangles", &Mesh::triangles_);
    f.Field("colors", &Mesh::colors_);
    f.Field("normals", &Mesh::normals_);
}

void MeshFilter::Describe(Fields& f) {
    f.Field("mesh", &MeshFilter::mesh);
}

void FieldCodec<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& v, ReadContext& ctx) {
    // Cleared first, so JSON null yields a null mesh and a failed read leaves no earlier mesh
    // behind.
    v.reset();
    if (j.is_null())
        return;
    if (!j.is_object())
        throw FieldError("expected a mesh (an object or {\"asset\": path}), got " + JsonTypeName(j));
    // An asset reference wins: any inline fields beside it are ignored.
    if (j.contains("asset")) {
        if (!j["asset"].is_string())
            throw FieldError("mesh asset path must be a string");
        std::string path = j["asset"].get<std::string>();
        Object* o = ResolveContentReference("asset", path);
        // The cast also gives null for a null object, so an unresolved path and an asset of
        // another type end in the same error.
        auto* m = dynamic_cast<Mesh*>(o);
        if (!m)
            throw FieldError("asset '" + path + "' is not a mesh");
        // The asset cache owns it; the pointer only shares it.
        v = std::shared_ptr<Mesh>(std::shared_ptr<Mesh>(), m);
        return;
    }
    auto mesh = std::make_shared<Mesh>();
    // Registration has to come before Find, whose result is dereferenced without a check.
    EnsureTypeRegistered<Mesh>();
    const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(Mesh)));
    Object& target = *mesh;
    ReadFields(info->fields->entries, target, j, ctx);
    // Checked only after all fields are read, since triangles may precede vertices in the JSON.
    // The mesh reaches v only once it passes.
    std::string problem = mesh->Validate();
    if (!problem.empty())
        throw FieldError("mesh: " + problem);
    v = std::move(mesh);
}

void FieldCodec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& v, Json& out, WriteContext& ctx) {
    if (!v) {
        out = nullptr;
        return;
    }
    // A mesh with a path is written as a reference, which Read resolves again; only one without a
    // path has its data written out.
    if (!v->path().empty()) {
        out = Json{{"asset", v->path()}};
        return;
    }
    EnsureTypeRegistered<Mesh>();
    const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(Mesh)));
    out = Json::object();
    for (const auto& e : info->fields->entries)
        e.write(*v, out[e.name], ctx);
}

// Registers the primitive and glTF loaders together with the types, so one call prepares both mesh
// components and mesh content.
void RegisterMeshTypes() {
    TypeRegistry::Register<Mesh>();
    TypeRegistry::Register<MeshFilter>();
    RegisterPrimitiveMeshLoader();
    RegisterGltfMeshLoader();
}

}  // namespace engine
