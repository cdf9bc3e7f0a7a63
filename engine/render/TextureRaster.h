// Pixels of textures drawn from text: the shapes of a Texture asset, antialiased from their signed
// distances, and the soft round spot particles are drawn with. CPU only.
#pragma once

#include "engine/fx/Material.h"

#include <cstdint>
#include <vector>

namespace engine::render {

// RGBA8 rows from the bottom: the fill colour with every shape drawn (or erased) over it in order.
void RasterizeShapes(const Texture& texture, std::vector<std::uint8_t>& rgba);
// Signed distance in pixels from p to the shape's edge (negative inside).
float ShapeDistance(const TextureShape& shape, const Vec2& p);
// A white spot fading to transparent at its rim, size x size.
void SoftSpot(int size, std::vector<std::uint8_t>& rgba);

}  // namespace engine::render
