// Built-in primitive meshes, so objects can be given a shape before any art exists. Content names
// them as ordinary mesh assets: content/meshes/primitives/<Shape>.json holds
// {"kind": "mesh-primitive", "shape": "<Shape>"}, and a MeshFilter refers to it with
// {"asset": "meshes/primitives/<Shape>"}. Every shape fits the unit cube centred at the origin (Y up)
// except the capsule, which is 2 tall; objects are sized by their transform's scale.
#pragma once

#include "engine/mesh/Mesh.h"

#include <memory>
#include <optional>
#include <string_view>

namespace engine {

enum class PrimitiveShape {
    Box,         // 1 x 1 x 1, flat faces
    RoundedBox,  // 1 x 1 x 1 with rounded edges (radius 0.15)
    Cylinder,    // radius 0.5, height 1, axis Y, capped
    Cone,        // base radius 0.5 at y = -0.5, tip at y = 0.5, capped
    Sphere,      // radius 0.5
    Capsule,     // radius 0.5, height 2, axis Y
    Plane,       // 1 x 1 in XZ, facing +Y
    Quad,        // 1 x 1 in XY, facing -Z (towards a camera looking along +Z)
};

std::optional<PrimitiveShape> PrimitiveShapeByName(std::string_view name);
// How much detail a built-in shape is made with. The coarse one (half the segments and rings, one
// step over a rounded edge) is the same shape with less detail, for objects far from the camera; the
// farthest one (a third of the segments and rings, a rounded box without its rounding) for objects a
// few pixels tall.
enum class PrimitiveDetail { Full, Coarse, Farthest };
// A new mesh with positions, normals, UVs and triangles (counter-clockwise seen from outside).
std::unique_ptr<Mesh> MakePrimitiveMesh(PrimitiveShape shape, PrimitiveDetail detail = PrimitiveDetail::Full);
// Registers the "mesh-primitive" content kind.
void RegisterPrimitiveMeshLoader();

}  // namespace engine
