// The renderer's shader bodies (the GLSL version line is added when they are built).
#pragma once

namespace engine::render::shaders {

// Meshes: lit (sun and sky/ground ambient) or unlit, a base colour times texture times vertex colour,
// and fog.
extern const char* const kMeshVertex;
// The mesh vertex shader for static batches (poses and colours per instance).
extern const char* const kMeshInstancedVertex;
extern const char* const kMeshFragment;
// World-space quads made each frame (particles, trails, sprites, blob shadows), with fog.
extern const char* const kQuadVertex;
extern const char* const kQuadFragment;
// Screen-space UI in pixels; text samples the glyph atlas's coverage channel.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
// The sky gradient behind everything, from the camera's view rays.
extern const char* const kFullscreenVertex;
extern const char* const kSkyFragment;
// The frame onto the screen, blended with the previous frame for motion blur.
extern const char* const kComposeFragment;

}  // namespace engine::render::shaders
