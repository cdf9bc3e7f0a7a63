// Shader sources. Everything stays inside the GLSL 3.30 / GLSL ES 3.00 common subset.
#include "engine/render/Shaders.h"

namespace engine::render::shaders {

#define BRIM_FOG_GLSL                                                                            \
    "uniform vec4 uFog;\n" /* mode (0 off, 1 linear, 2 exp, 3 exp2), start, end, density */      \
    "uniform vec3 uFogColor;\n"                                                                  \
    "float FogFactor(float d) {\n"                                                               \
    "  if (uFog.x < 0.5) return 1.0;\n"                                                          \
    "  if (uFog.x < 1.5) return clamp((uFog.z - d) / max(uFog.z - uFog.y, 0.0001), 0.0, 1.0);\n" \
    "  if (uFog.x < 2.5) return clamp(exp(-uFog.w * d), 0.0, 1.0);\n"                            \
    "  float e = uFog.w * d; return clamp(exp(-e * e), 0.0, 1.0);\n"                             \
    "}\n"

// The sun and the sky's two ambients on a world normal, for the vertex shaders that light (uLit).
#define BRIM_VERTEX_LIGHT_GLSL                                                                               \
    "uniform float uLit;\n"                                                                                  \
    "uniform vec3 uSunDir;\n"                                                                                \
    "uniform vec3 uSunColor;\n"                                                                              \
    "uniform vec3 uSkyAmbient;\n"                                                                            \
    "uniform vec3 uGroundAmbient;\n"                                                                         \
    "vec3 VertexLight(vec3 n) {\n"                                                                           \
    "  return mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * max(dot(n, -uSunDir), 0.0);\n" \
    "}\n"

// Light is worked out per vertex (the low-poly look loses nothing by it and a software renderer gains a
// lot); fog stays per pixel, since one large quad (the water) spans the whole fog range.
const char* const kMeshVertex = BRIM_VERTEX_LIGHT_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec3 vLight;
void main() {
  vec4 w = uModel * vec4(aPosition, 1.0);
  vWorld = w.xyz;
  vUv = aUv;
  vColor = aColor;
  vLight = vec3(1.0);
  if (uLit > 0.5) {
    vec3 n = normalize(uNormalMatrix * aNormal);
    vLight = VertexLight(n);
  }
  gl_Position = uViewProj * w;
}
)";

// The same for static batches: each instance brings its model matrix and its colour. The normal matrix
// (the inverse transpose) is the model's cofactor matrix up to its determinant, which normalising
// removes but for its sign; three cross products cost a software renderer less than fetching it.
const char* const kMeshInstancedVertex = BRIM_VERTEX_LIGHT_GLSL R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec3 vLight;
void main() {
  vec4 w = iModel * vec4(aPosition, 1.0);
  vWorld = w.xyz;
  vUv = aUv;
  vColor = aColor * iColor;
  vLight = vec3(1.0);
  if (uLit > 0.5) {
    vec3 a = iModel[0].xyz, b = iModel[1].xyz, c = iModel[2].xyz;
    vec3 n = mat3(cross(b, c), cross(c, a), cross(a, b)) * aNormal;
    n = normalize(n) * (dot(a, cross(b, c)) < 0.0 ? -1.0 : 1.0);
    vLight = VertexLight(n);
  }
  gl_Position = uViewProj * w;
}
)";

// Fog fades to black instead of the fog colour when uFogToBlack is set: under additive blending
// black adds nothing, while a fog colour would brighten what lies behind. Light and fog change
// only the colour; alpha passes through.
const char* const kMeshFragment = BRIM_FOG_GLSL R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec3 vLight;
uniform sampler2D uTex;
uniform vec4 uBaseColor;
uniform float uFogToBlack;
uniform vec3 uCameraPos;
out vec4 oColor;
void main() {
  vec4 base = uBaseColor * texture(uTex, vUv) * vColor;
  float f = FogFactor(length(vWorld - uCameraPos));
  oColor = vec4(mix(uFogToBlack > 0.5 ? vec3(0.0) : uFogColor, base.rgb * vLight, f), base.a);
}
)";

// Positions are already in world space, so there is no model matrix; location 1 is left out
// because these quads carry no normal.
const char* const kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
  vWorld = aPosition;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Same fog rule as the meshes, but with no light term: texture times vertex colour is the final
// surface colour.
const char* const kQuadFragment = BRIM_FOG_GLSL R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uFogToBlack;
uniform vec3 uCameraPos;
out vec4 oColor;
void main() {
  vec4 c = texture(uTex, vUv) * vColor;
  float f = FogFactor(length(vWorld - uCameraPos));
  c.rgb = mix(uFogToBlack > 0.5 ? vec3(0.0) : uFogColor, c.rgb, f);
  oColor = c;
}
)";

// Maps pixel 0 to -1 and uScreen to +1, so the origin is the bottom left and y grows upwards. On a
// screen 1280 wide, x = 320 becomes 0.25 * 2 - 1 = -0.5. The position's z is ignored.
const char* const kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// For text the red channel scales only alpha, so glyph edges keep the full vertex colour; images
// are tinted by it.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uText;
out vec4 oColor;
void main() {
  vec4 t = texture(uTex, vUv);
  oColor = uText > 0.5 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
}
)";

// Just inside the far plane: drawn after the opaque scene with the depth test, the sky only shades the
// pixels nothing else covers. The view ray's far point is interpolated (it is linear before the divide).
const char* const kFullscreenVertex = R"(
uniform mat4 uInvViewProj;
out vec2 vNdc;
out vec4 vFar;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  vFar = uInvViewProj * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 0.99999, 1.0);
}
)";

// The divide by vFar.w has to happen here, per pixel. `up` is the sine of the view ray's
// elevation, so the sky colour is reached at about 33 degrees and the lower colour at about 14
// degrees below the horizon. Both branches start from uHorizonColor at 0, which leaves no seam.
const char* const kSkyFragment = R"(
in vec2 vNdc;
in vec4 vFar;
uniform vec3 uCameraPos;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uBelowColor;
out vec4 oColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPos);
  float up = dir.y;
  vec3 c = up >= 0.0 ? mix(uHorizonColor, uSkyColor, smoothstep(0.0, 0.55, up))
                     : mix(uHorizonColor, uBelowColor, smoothstep(0.0, 0.25, -up));
  oColor = vec4(c, 1.0);
}
)";

const char* const kComposeFragment = R"(
in vec2 vNdc;
in vec4 vFar;
uniform sampler2D uCurrent;
uniform sampler2D uHistory;
uniform float uBlend;
uniform float uRadial;
out vec4 oColor;
void main() {
  vec2 uv = vNdc * 0.5 + 0.5;
  vec4 c = texture(uCurrent, uv);
  if (uRadial > 0.0) {
    // A short streak towards the centre: speed lines for boosts.
    vec2 d = (uv - 0.5) * uRadial;
    c = (c + texture(uCurrent, uv - d * 0.33) + texture(uCurrent, uv - d * 0.66) + texture(uCurrent, uv - d)) * 0.25;
  }
  if (uBlend > 0.0)
    c = mix(c, texture(uHistory, uv), uBlend);
  oColor = vec4(c.rgb, 1.0);
}
)";

#undef BRIM_FOG_GLSL
#undef BRIM_VERTEX_LIGHT_GLSL

}  // namespace engine::render::shaders
