// Generated primitive meshes. Faces follow the content convention of every mesh in the game:
// for a triangle (a, b, c) the cross product (b - a) x (c - a) points out of the surface.
#include "engine/mesh/Primitives.h"

#include "engine/core/Resources.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kCornerRadius = 0.15f;

// Vertices, normals, UVs and triangles under construction.
struct Builder {
    // The full detail: segments around a cylinder, cone, sphere or capsule, rings from pole to pole of
    // a sphere, steps over each rounded edge of a rounded box.
    int segments = 24, rings = 12, edgeSteps = 3;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<int> triangles;

    int Add(const Vec3& p, const Vec3& n, const Vec2& uv) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<int>(positions.size()) - 1;
    }
    // Adds (a, b, c) turned so that its winding agrees with the outward normal of its vertices.
    void Triangle(int a, int b, int c) {
        Vec3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        Vec3 out = normals[a] + normals[b] + normals[c];
        if (glm::dot(face, out) < 0)
            std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    void Quad(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    std::unique_ptr<Mesh> Finish(std::string_view name) {
        auto mesh = std::make_unique<Mesh>();
        mesh->SetName(std::string(name));
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(std::move(uvs));
        mesh->SetTriangles(std::move(triangles));
        return mesh;
    }
};

// One flat face: centre c, outward normal n, half-axes u and v.
void Face(Builder& b, const Vec3& c, const Vec3& n, const Vec3& u, const Vec3& v) {
    int i0 = b.Add(c - u - v, n, {0, 0});
    int i1 = b.Add(c + u - v, n, {1, 0});
    int i2 = b.Add(c + u + v, n, {1, 1});
    int i3 = b.Add(c - u + v, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
}

void BoxFaces(Builder& b, const Vec3& half) {
    const Vec3 x{half.x, 0, 0}, y{0, half.y, 0}, z{0, 0, half.z};
    Face(b, x, {1, 0, 0}, z, y);
    Face(b, -x, {-1, 0, 0}, z, y);
    Face(b, y, {0, 1, 0}, x, z);
    Face(b, -y, {0, -1, 0}, x, z);
    Face(b, z, {0, 0, 1}, x, y);
    Face(b, -z, {0, 0, -1}, x, y);
}

// A rounded box: each face of the unit cube is a grid whose points are pulled onto the rounded shell
// (the point's nearest point q on the inner box, plus the unit direction from q times the radius). The
// grid has lines exactly where the rounding starts, so the flat middle stays flat.
void RoundedBox(Builder& b) {
    const float r = kCornerRadius, inner = 0.5f - r;
    const int kEdgeSteps = b.edgeSteps;
    std::vector<float> coords;
    for (int k = 0; k <= kEdgeSteps; ++k)
        coords.push_back(-0.5f + r * static_cast<float>(k) / kEdgeSteps);
    for (int k = kEdgeSteps; k >= 0; --k)
        coords.push_back(0.5f - r * static_cast<float>(k) / kEdgeSteps);
    const int n = static_cast<int>(coords.size());
    const std::array<std::array<Vec3, 3>, 6> faces{{
        {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}},
        {Vec3{-1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}},
        {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}},
        {Vec3{0, -1, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}},
        {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
        {Vec3{0, 0, -1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
    }};
    for (const auto& [normal, u, v] : faces) {
        std::vector<int> grid(static_cast<std::size_t>(n * n));
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                Vec3 p = normal * 0.5f + u * coords[i] + v * coords[j];
                Vec3 q = glm::clamp(p, Vec3(-inner), Vec3(inner));
                Vec3 dir = glm::normalize(p - q);
                grid[static_cast<std::size_t>(i * n + j)] =
                    b.Add(q + dir * r, dir, {coords[i] + 0.5f, coords[j] + 0.5f});
            }
        }
        for (int i = 0; i + 1 < n; ++i) {
            for (int j = 0; j + 1 < n; ++j) {
                auto at = [&](int a, int c) { return grid[static_cast<std::size_t>(a * n + c)]; };
                b.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    }
}

// A ring of vertices at height y and radius r with outward normals tilted by slope (dy per dr).
std::vector<int> Ring(Builder& b, float y, float r, float ny, float v) {
    std::vector<int> ring;
    for (int j = 0; j <= b.segments; ++j) {
        float phi = 2 * kPi * static_cast<float>(j) / b.segments;
        Vec3 radial{math::Cos(phi), 0, math::Sin(phi)};
        Vec3 n = glm::normalize(radial + Vec3(0, ny, 0));
        ring.push_back(b.Add(radial * r + Vec3(0, y, 0), n, {static_cast<float>(j) / b.segments, v}));
    }
    return ring;
}

void Cap(Builder& b, float y, float r, float ny) {
    int centre = b.Add({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    std::vector<int> rim;
    for (int j = 0; j <= b.segments; ++j) {
        float phi = 2 * kPi * static_cast<float>(j) / b.segments;
        rim.push_back(b.Add({math::Cos(phi) * r, y, math::Sin(phi) * r}, {0, ny, 0},
                            {0.5f + 0.5f * math::Cos(phi), 0.5f + 0.5f * math::Sin(phi)}));
    }
    for (int j = 0; j < b.segments; ++j)
        b.Triangle(centre, rim[j], rim[j + 1]);
}

void Cylinder(Builder& b) {
    std::vector<int> low = Ring(b, -0.5f, 0.5f, 0, 0), high = Ring(b, 0.5f, 0.5f, 0, 1);
    for (int j = 0; j < b.segments; ++j)
        b.Quad(low[j], low[j + 1], high[j + 1], high[j]);
    Cap(b, 0.5f, 0.5f, 1);
    Cap(b, -0.5f, 0.5f, -1);
}

void Cone(Builder& b) {
    // Side normals lean up by the slope of a cone 1 high with radius 0.5.
    std::vector<int> base = Ring(b, -0.5f, 0.5f, 0.5f, 0);
    for (int j = 0; j < b.segments; ++j) {
        Vec3 n = (b.normals[base[j]] + b.normals[base[j + 1]]) * 0.5f;
        int tip = b.Add({0, 0.5f, 0}, glm::normalize(n), {(j + 0.5f) / b.segments, 1});
        b.Triangle(base[j], base[j + 1], tip);
    }
    Cap(b, -0.5f, 0.5f, -1);
}

// A sphere of radius r whose upper half is raised by lift and lower half lowered by it (a capsule
// when lift > 0).
void Sphere(Builder& b, float r, float lift) {
    const int rings = b.rings + (lift > 0 ? 1 : 0);  // one more ring to split the halves at the equator
    std::vector<std::vector<int>> grid;
    for (int i = 0; i <= rings; ++i) {
        int k = lift > 0 && i > b.rings / 2 ? i - 1 : i;  // the equator ring is used twice
        float theta = kPi * static_cast<float>(k) / b.rings;
        float shift = lift > 0 ? (i <= b.rings / 2 ? lift : -lift) : 0.0f;
        std::vector<int> row;
        for (int j = 0; j <= b.segments; ++j) {
            float phi = 2 * kPi * static_cast<float>(j) / b.segments;
            Vec3 n{math::Sin(theta) * math::Cos(phi), math::Cos(theta), math::Sin(theta) * math::Sin(phi)};
            row.push_back(b.Add(n * r + Vec3(0, shift, 0), n,
                                {static_cast<float>(j) / b.segments, 1 - static_cast<float>(i) / rings}));
        }
        grid.push_back(std::move(row));
    }
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < b.segments; ++j) {
            int a = grid[i][j], bb = grid[i][j + 1], c = grid[i + 1][j + 1], d = grid[i + 1][j];
            if (i == 0)
                b.Triangle(a, c, d);  // the pole row has one vertex position
            else if (i == rings - 1)
                b.Triangle(a, bb, c);
            else
                b.Quad(a, bb, c, d);
        }
    }
}

}  // namespace

std::optional<PrimitiveShape> PrimitiveShapeByName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, PrimitiveShape>, 8> kNames{{
        {"Box", PrimitiveShape::Box},
        {"RoundedBox", PrimitiveShape::RoundedBox},
        {"Cylinder", PrimitiveShape::Cylinder},
        {"Cone", PrimitiveShape::Cone},
        {"Sphere", PrimitiveShape::Sphere},
        {"Capsule", PrimitiveShape::Capsule},
        {"Plane", PrimitiveShape::Plane},
        {"Quad", PrimitiveShape::Quad},
    }};
    for (const auto& [n, s] : kNames) {
        if (n == name)
            return s;
    }
    return std::nullopt;
}

std::unique_ptr<Mesh> MakePrimitiveMesh(PrimitiveShape shape, PrimitiveDetail detail) {
    Builder b;
    if (detail == PrimitiveDetail::Coarse) {
        b.segments = 12;
        b.rings = 6;
        b.edgeSteps = 1;
    } else if (detail == PrimitiveDetail::Farthest) {
        b.segments = 8;
        b.rings = 4;
        b.edgeSteps = 0;
    }
    switch (shape) {
        case PrimitiveShape::Box:
            BoxFaces(b, Vec3(0.5f));
            return b.Finish("Box");
        case PrimitiveShape::RoundedBox:
            if (b.edgeSteps == 0)
                BoxFaces(b, Vec3(0.5f));  // its rounding is below a pixel
            else
                RoundedBox(b);
            return b.Finish("RoundedBox");
        case PrimitiveShape::Cylinder:
            Cylinder(b);
            return b.Finish("Cylinder");
        case PrimitiveShape::Cone:
            Cone(b);
            return b.Finish("Cone");
        case PrimitiveShape::Sphere:
            Sphere(b, 0.5f, 0);
            return b.Finish("Sphere");
        case PrimitiveShape::Capsule:
            Sphere(b, 0.5f, 0.5f);
            return b.Finish("Capsule");
        case PrimitiveShape::Plane:
            Face(b, {0, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0, 0.5f});
            return b.Finish("Plane");
        case PrimitiveShape::Quad:
            Face(b, {0, 0, 0}, {0, 0, -1}, {0.5f, 0, 0}, {0, 0.5f, 0});
            return b.Finish("Quad");
    }
    return b.Finish("Empty");
}

void RegisterPrimitiveMeshLoader() {
    Resources::RegisterLoader(
        "mesh-primitive", [](const nlohmann::json& doc, const std::string& path) -> std::unique_ptr<Asset> {
            std::string shown = path + ".json";
            if (!doc.contains("shape") || !doc["shape"].is_string())
                throw ContentError(shown + ": a primitive mesh needs a \"shape\" name");
            std::string name = doc["shape"].get<std::string>();
            auto shape = PrimitiveShapeByName(name);
            if (!shape) {
                throw ContentError(shown + ": unknown primitive shape \"" + name +
                                   "\" (Box, RoundedBox, Cylinder, Cone, Sphere, Capsule, Plane, Quad)");
            }
            return MakePrimitiveMesh(*shape);
        });
}

}  // namespace engine
