// What one drawn frame cost: draw calls, triangles and the mesh renderers culled.
#pragma once

namespace engine::render {

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int culled = 0;
};

}  // namespace engine::render
