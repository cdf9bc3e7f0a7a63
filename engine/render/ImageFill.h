// The triangles an Image covers in its rect, for each image type and fill method of the UI model:
// simple (optionally keeping the sprite's aspect), sliced by the sprite's border, tiled, and filled
// horizontally, vertically or radially (90, 180, 360 degrees) from the fill origin. CPU only.
#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace engine::render {

struct UiPoint {
    Vec2 position;  // in the rect's local units
    Vec2 uv;
};

struct SpriteInfo {
    Vec2 size{0.0f};    // pixels; zero when there is no sprite
    Vec4 border{0.0f};  // left, bottom, right, top in pixels
};

// Appends triangles (three points each) for the image in rect to out.
void ImageTriangles(const Image& image, const UiRect& rect, const SpriteInfo& sprite,
                    std::vector<UiPoint>& out);

}  // namespace engine::render
