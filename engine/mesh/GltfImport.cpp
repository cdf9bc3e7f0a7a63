// glTF import: accessors read into our vertex arrays, node transforms baked in, x mirrored (glTF is
// right-handed) with the winding swapped so triangles keep facing outwards.
#include "engine/mesh/GltfImport.h"

#include "engine/core/Resources.h"

#include <tiny_gltf.h>
#include <glm/gtc/type_ptr.hpp>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Turns a glTF model into a single Mesh, or extracts the RGBA pixels of its base-colour texture.
// For a mesh, AddNode walks the scene's node tree and passes each node's combined transform to
// AddPrimitive, which appends converted vertices and triangles to one shared Gathered;
// ImportGltfMesh then moves those arrays into the Mesh. Failures come back as a null or false
// result with a message in error, which the registered loader turns into a ContentError.
bool LoadModel(const std::filesystem::path& file, tinygltf::Model& model, std::string& error) {
    tinygltf::TinyGLTF loader;
    std::string warn;
    std::string ext = file.extension().string();
    bool ok = ext == ".glb" ? loader.LoadBinaryFromFile(&model, &error, &warn, file.string())
                            : loader.LoadASCIIFromFile(&model, &error, &warn, file.string());
    if (!ok && error.empty())
        error = "not a readable glTF file";
    return ok;
}

// Element i of an accessor as floats (normalised integers become 0..1).
void ReadElement(const tinygltf::Model& m, const tinygltf::Accessor& a, std::size_t i, float* out, int n) {
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const tinygltf::Buffer& buf = m.buffers[static_cast<std::size_t>(view.buffer)];
    int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a.componentType));
    int count = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(a.type));
    // A byteStride of 0 means the elements are tightly packed, so a three-float position advances
    // 12 bytes. Interleaved data gives its own larger stride.
    std::size_t stride = view.byteStride ? view.byteStride : static_cast<std::size_t>(size * count);
    const unsigned char* p = buf.data.data() + view.byteOffset + a.byteOffset + stride * i;
    for (int k = 0; k < n; ++k) {
        // Components the accessor lacks default to 0, 0, 0, 1, so an RGB colour read with n = 4
        // comes out opaque.
        float v = k < 3 ? 0.0f : 1.0f;
        if (k < count) {
            const unsigned char* c = p + k * size;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    // The buffer is plain bytes, and memcpy reads a float from it whatever its
                    // alignment.
                    std::memcpy(&v, c, 4);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    v = *c / 255.0f;
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    std::uint16_t s;
                    std::memcpy(&s, c, 2);
                    v = s / 65535.0f;
                    break;
                }
                default:
                    break;
            }
        }
        out[k] = v;
    }
}

// Index i is read with tight packing, 1, 2 or 4 bytes apart by component type. The result is not
// range-checked here; AddPrimitive does that before using it as a vertex number.
std::uint32_t ReadIndex(const tinygltf::Model& m, const tinygltf::Accessor& a, std::size_t i) {
    const tinygltf::BufferView& view = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    const unsigned char* p =
        m.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset + a.byteOffset;
    switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return p[i];
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            std::uint16_t s;
            std::memcpy(&s, p + i * 2, 2);
            return s;
        }
        default: {
            std::uint32_t u;
            std::memcpy(&u, p + i * 4, 4);
            return u;
        }
    }
}

Mat4 NodeMatrix(const tinygltf::Node& n) {
    // A full matrix takes priority over separate translation, rotation and scale. Both glTF and
    // glm store it column by column, so the 16 values copy straight across.
    if (n.matrix.size() == 16) {
        Mat4 m;
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
        return m;
    }
    // Builds translation * rotation * scale, so a point is scaled first and moved last: with scale
    // 2 and translation (1, 0, 0), the point (3, 0, 0) lands on (7, 0, 0). Parts the node leaves
    // out count as identity.
    Mat4 m(1.0f);
    if (n.translation.size() == 3)
        m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                 static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3)
        m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// Arrays shared by all primitives of the model. Normals, uv and colors stay parallel to vertices
// only if every primitive supplied them, which ImportGltfMesh checks by comparing sizes.
struct Gathered {
    std::vector<Vec3> vertices, normals;
    std::vector<Vec2> uv;
    std::vector<Color> colors;
    std::vector<int> triangles;
};

// Null means the attribute is absent, its accessor index is out of range, or the accessor has no
// buffer view for ReadElement to read. The pointer refers into the model, which must stay alive.
const tinygltf::Accessor* Attribute(const tinygltf::Model& m, const tinygltf::Primitive& p,
                                    const char* name) {
    auto it = p.attributes.find(name);
    if (it == p.attributes.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= m.accessors.size())
        return nullptr;
    const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(it->second)];
    return a.bufferView >= 0 ? &a : nullptr;
}

void AddPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const Mat4& world, Gathered& g) {
    const tinygltf::Accessor* pos = Attribute(m, p, "POSITION");
    // Positions are required. A mode of -1 is treated as triangles; points, lines, strips and fans
    // are skipped.
    if (!pos || (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1))
        return;
    const tinygltf::Accessor* nrm = Attribute(m, p, "NORMAL");
    const tinygltf::Accessor* tex = Attribute(m, p, "TEXCOORD_0");
    const tinygltf::Accessor* col = Attribute(m, p, "COLOR_0");
    // The inverse transpose keeps normals perpendicular to the surface when the node scales its
    // axes unequally. Taking only the 3x3 part leaves translation out, since a direction has no
    // place.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(world)));
    // A primitive's indices count from its own first vertex, so they are shifted by the vertices
    // gathered before it.
    auto base = static_cast<int>(g.vertices.size());
    for (std::size_t i = 0; i < pos->count; ++i) {
        float v[4];
        ReadElement(m, *pos, i, v, 3);
        Vec3 wp = Vec3(world * Vec4(v[0], v[1], v[2], 1.0f));
        g.vertices.emplace_back(-wp.x, wp.y, wp.z);
        if (nrm) {
            ReadElement(m, *nrm, i, v, 3);
            Vec3 n = glm::normalize(normalMatrix * Vec3(v[0], v[1], v[2]));
            g.normals.emplace_back(-n.x, n.y, n.z);
        }
        if (tex) {
            ReadElement(m, *tex, i, v, 2);
            g.uv.emplace_back(v[0], 1.0f - v[1]);  // glTF's v runs down the picture
        }
        if (col) {
            ReadElement(m, *col, i, v, 4);
            g.colors.emplace_back(v[0], v[1], v[2], v[3]);
        }
    }
    // Without an index accessor the vertices form triangles in stored order.
    std::size_t count = p.indices >= 0 ? m.accessors[static_cast<std::size_t>(p.indices)].count : pos->count;
    // Leftover corners are dropped: a count of 8 gives two triangles.
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        std::uint32_t t[3] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1),
                              static_cast<std::uint32_t>(i + 2)};
        if (p.indices >= 0) {
            // Each k enters as a position in the index list and leaves as the vertex number found
            // there.
            for (auto& k : t)
                k = ReadIndex(m, m.accessors[static_cast<std::size_t>(p.indices)], k);
        }
        // One corner beyond the vertex count discards the whole triangle, so no index in the mesh
        // points past this primitive's vertices.
        if (t[0] >= pos->count || t[1] >= pos->count || t[2] >= pos->count)
            continue;
        // The last two corners swap to undo the winding change caused by mirroring x. With base
        // 24, corners 0, 1, 2 are stored as 24, 26, 25.
        g.triangles.insert(g.triangles.end(), {base + static_cast<int>(t[0]), base + static_cast<int>(t[2]),
                                               base + static_cast<int>(t[1])});
    }
}

void AddNode(const tinygltf::Model& m, int index, const Mat4& parent, Gathered& g, int depth) {
    // The depth limit ends the recursion if a malformed file makes a node its own descendant.
    if (index < 0 || static_cast<std::size_t>(index) >= m.nodes.size() || depth > 64)
        return;
    const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(index)];
    // The parent goes on the left, so a point passes through the node's own transform first and
    // its ancestors' after.
    Mat4 world = parent * NodeMatrix(n);
    if (n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < m.meshes.size()) {
        for (const auto& p : m.meshes[static_cast<std::size_t>(n.mesh)].primitives)
            AddPrimitive(m, p, world, g);
    }
    for (int c : n.children)
        AddNode(m, c, world, g, depth + 1);
}

}  // namespace

std::unique_ptr<Mesh> ImportGltfMesh(const std::filesystem::path& file, std::string& error) {
    tinygltf::Model model;
    if (!LoadModel(file, model, error))
        return nullptr;
    Gathered g;
    // A file that names no default scene uses scene 0. If that does not exist either, nothing is
    // gathered and the triangle check below reports the failure.
    int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    if (static_cast<std::size_t>(scene) < model.scenes.size()) {
        for (int n : model.scenes[static_cast<std::size_t>(scene)].nodes)
            AddNode(model, n, Mat4(1.0f), g, 0);
    }
    if (g.triangles.empty()) {
        error = "no triangles in the model's default scene";
        return nullptr;
    }
    auto mesh = std::make_unique<Mesh>();
    // Taken now because the next line moves the vertices away.
    std::size_t n = g.vertices.size();
    mesh->SetVertices(std::move(g.vertices));
    // A partly filled array would pair values with the wrong vertices, so it is left out entirely.
    // If a 24-vertex primitive has normals and a 10-vertex one has none, 24 differs from 34 and
    // the mesh gets no normals from the file.
    if (g.normals.size() == n)
        mesh->SetNormals(std::move(g.normals));
    if (g.uv.size() == n)
        mesh->SetUVs(std::move(g.uv));
    if (g.colors.size() == n)
        mesh->SetColors(std::move(g.colors));
    mesh->SetTriangles(std::move(g.triangles));
    return mesh;
}

// Uses the first material, in file order, whose base-colour image has a form this code can
// convert, and passes over the others. The output arguments are written only once such an image is
// found.
bool ImportGltfBaseColorImage(const std::filesystem::path& file, std::vector<std::uint8_t>& rgba, int& width,
                              int& height, std::string& error) {
    tinygltf::Model model;
    if (!LoadModel(file, model, error))
        return false;
    for (const auto& mat : model.materials) {
        int t = mat.pbrMetallicRoughness.baseColorTexture.index;
        if (t < 0 || static_cast<std::size_t>(t) >= model.textures.size())
            continue;
        int src = model.textures[static_cast<std::size_t>(t)].source;
        if (src < 0 || static_cast<std::size_t>(src) >= model.images.size())
            continue;
        const tinygltf::Image& img = model.images[static_cast<std::size_t>(src)];
        if (img.bits != 8 || img.width <= 0 || img.height <= 0 || img.component < 1 || img.component > 4)
            continue;
        width = img.width;
        height = img.height;
        auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        // Filling with 255 first makes pixels opaque when the image has no alpha: RGB 10, 20, 30
        // becomes 10, 20, 30, 255.
        rgba.assign(pixels * 4, 255);
        for (std::size_t i = 0; i < pixels; ++i) {
            for (int c = 0; c < img.component; ++c)
                rgba[i * 4 + static_cast<std::size_t>(c)] =
                    img.image[i * static_cast<std::size_t>(img.component) + static_cast<std::size_t>(c)];
            if (img.component < 3) {
                rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4];
            }
        }
        return true;
    }
    error = "the model has no base-colour texture";
    return false;
}

void RegisterGltfMeshLoader() {
    Resources::RegisterLoader("gltf-mesh", [](const nlohmann::json& doc, const std::string& path) {
        // A missing "file" entry becomes an empty name, which is rejected below with the same
        // message as a name that does not resolve.
        std::string name = doc.value("file", "");
        auto file = Resources::Resolve(name);
        if (name.empty() || !file)
            throw ContentError(path + ": \"file\" must name a .gltf or .glb file under content/");
        std::string error;
        std::unique_ptr<Mesh> mesh = ImportGltfMesh(*file, error);
        // The message joins the asset's path, the model's name and the import error, so the
        // failing asset can be found from the exception alone.
        if (!mesh)
            throw ContentError(path + ": " + name + ": " + error);
        return std::unique_ptr<Asset>(std::move(mesh));
    });
}

}  // namespace engine
