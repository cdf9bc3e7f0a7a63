// Built-in primitive meshes: each loads by its content path, fills its documented box, and faces
// outwards (the winding of every triangle agrees with its vertex normals).
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "engine/mesh/Primitives.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Loads the built-in primitive meshes by content path and checks their bounds, array sizes and
// triangle winding against a table, then checks that shape lookup by name is case-sensitive. The
// closed flag selects an extra test that flat shapes cannot pass, since their normals are at right
// angles to the line from the centre.
struct Expected {
    const char* shape;
    Vec3 size;
    bool closed;  // every normal points away from the centre
};

TEST(Primitives, EachShapeLoadsWithItsSizeAndFacesOutwards) {
    Runtime rt;
    Resources::SetRoot(BRIM_CONTENT_DIR);
    RegisterFxTypes();
    const Expected cases[] = {
        {"Box", {1, 1, 1}, true},    {"RoundedBox", {1, 1, 1}, true}, {"Cylinder", {1, 1, 1}, true},
        {"Cone", {1, 1, 1}, true},   {"Sphere", {1, 1, 1}, true},     {"Capsule", {1, 2, 1}, true},
        {"Plane", {1, 0, 1}, false}, {"Quad", {1, 1, 0}, false},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.shape);
        auto* mesh = Resources::Load<Mesh>(std::string("meshes/primitives/") + e.shape);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Validate(), "");
        // The loops below use vertex indices to read the normals, so a shorter normal array would
        // be read out of range.
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
        ASSERT_EQ(mesh->uv().size(), mesh->vertices().size());
        Bounds b = mesh->bounds();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.size[k], e.size[k], 1e-4f);
            EXPECT_NEAR(b.center[k], 0.0f, 1e-4f);
        }
        const auto& v = mesh->vertices();
        const auto& n = mesh->normals();
        const auto& t = mesh->triangles();
        ASSERT_FALSE(t.empty());
        for (std::size_t i = 0; i < t.size(); i += 3) {
            // The cross product of two edges points to the side the winding faces. Only its sign
            // against the summed vertex normals matters, so neither is normalized. A triangle
            // without area gives zero and passes.
            Vec3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            Vec3 normal = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
            EXPECT_GE(glm::dot(face, normal), 0.0f) << "triangle " << i / 3 << " faces inwards";
            if (e.closed) {
                // The bounds check above put the mesh centre at the origin, so the centroid itself
                // serves as the outward direction.
                Vec3 centroid = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
                EXPECT_GT(glm::dot(normal, centroid), 0.0f) << "triangle " << i / 3 << " normal points in";
            }
        }
    }
}

TEST(Primitives, ShapeNamesAreExact) {
    Runtime rt;
    RegisterFxTypes();
    // An unknown name gives an empty result that tests as false, not a fallback shape.
    EXPECT_FALSE(PrimitiveShapeByName("box"));  // names are exact
    EXPECT_FALSE(PrimitiveShapeByName("Torus"));
    EXPECT_EQ(PrimitiveShapeByName("Capsule"), PrimitiveShape::Capsule);
}

}  // namespace
