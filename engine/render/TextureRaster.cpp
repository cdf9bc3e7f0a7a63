// Shape rasterising by signed distance: a pixel is covered by as much as its centre lies inside.
#include "engine/render/TextureRaster.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// Draws shapes into an RGBA buffer from signed distances, negative inside and measured in pixels.
// RasterizeShapes fills the buffer with the texture's colour, then takes the shapes in order, so
// later ones land on top: ShapeBounds limits the pixels visited, ShapeDistance becomes a coverage,
// and Blend mixes in the colour from ShapeColor. The shape names in KnownShape, ShapeBounds and
// BaseDistance must stay in step, since a name the last two do not test for is treated as a rect.
float SegmentDistance(const Vec2& p, const Vec2& a, const Vec2& b) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = glm::dot(ba, ba);
    float h = len2 > 0 ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h);
}

// Tracks the smallest squared distance to an edge and flips the sign at each edge that crosses the
// horizontal line through p on one side, so an odd number of crossings means inside. Fewer than
// three points count as far outside.
float PolygonDistance(const std::vector<Vec2>& v, const Vec2& p) {
    if (v.size() < 3)
        return 1e9f;
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        // The lower bound on the edge's squared length avoids 0 / 0 when two neighbouring points
        // coincide.
        Vec2 b = w - e * std::clamp(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-12f), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // The pairing of >= with < makes each edge half-open in y, so a vertex shared by two edges
        // is not counted twice.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

// Colours are stored unpremultiplied. Erasing lowers only alpha and leaves the colour bytes alone.
void Blend(std::uint8_t* px, const Color& c, float coverage, bool erase) {
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0)
        return;
    float da = px[3] / 255.0f;
    if (erase) {
        px[3] = static_cast<std::uint8_t>(std::lround(da * (1 - a) * 255.0f));
        return;
    }
    float oa = a + da * (1 - a);
    const float src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) {
        float d = px[k] / 255.0f;
        // Weighted by alpha, so a fully transparent pixel's hidden colour has no influence.
        // Half-covering red over opaque blue gives oa = 1 and 128 in both red and blue.
        float o = oa > 0 ? (src[k] * a + d * da * (1 - a)) / oa : 0;
        px[k] = static_cast<std::uint8_t>(std::lround(std::clamp(o, 0.0f, 1.0f) * 255.0f));
    }
    px[3] = static_cast<std::uint8_t>(std::lround(oa * 255.0f));
}

std::uint8_t Unorm(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

constexpr float kDegrees = 3.14159265f / 180.0f;

// Signed distance to the wedge from startAngle sweeping to endAngle (negative inside); none for a
// full turn, everything outside for an empty one.
float WedgeDistance(const TextureShape& s, const Vec2& p) {
    float sweep = s.endAngle - s.startAngle;
    if (sweep >= 360.0f)
        return -1e9f;
    if (sweep <= 0.0f)
        return 1e9f;
    Vec2 q = p - s.center;
    // fmod keeps the sign, hence the turn added below. For a wedge from 300 to 400, a point at 30
    // degrees gives -270, then 90, which is within the sweep of 100.
    float t = std::fmod(std::atan2(q.y, q.x) / kDegrees - s.startAngle, 360.0f);
    if (t < 0)
        t += 360.0f;
    auto ray = [&q](float degrees) {
        Vec2 u(std::cos(degrees * kDegrees), std::sin(degrees * kDegrees));
        // In front of the centre the distance is to the ray's line; behind it the nearest point is
        // the centre itself.
        return glm::dot(q, u) > 0 ? std::abs(q.x * u.y - q.y * u.x) : glm::length(q);
    };
    float d = std::min(ray(s.startAngle), ray(s.endAngle));
    return t <= sweep ? -d : d;
}

float PathDistance(const std::vector<Vec2>& v, const Vec2& p) {
    if (v.size() < 2)
        return 1e9f;
    float d = 1e9f;
    for (std::size_t i = 1; i < v.size(); ++i)
        d = std::min(d, SegmentDistance(p, v[i - 1], v[i]));
    return d;
}

float RectDistance(const TextureShape& s, const Vec2& p) {
    Vec2 lo = glm::min(s.from, s.to), hi = glm::max(s.from, s.to);
    Vec2 half = (hi - lo) * 0.5f;
    // Limited to half the shorter side, so the inner box never gets a negative size.
    float r = std::clamp(s.radius, 0.0f, std::min(half.x, half.y));
    // Measures from an inner box shrunk by the radius, which is subtracted again at the end. For a
    // 20 by 10 rect with radius 2, a point 12 right of the centre gives q = (4, -3) and a distance
    // of 4 - 2 = 2.
    Vec2 q = glm::abs(p - (lo + hi) * 0.5f) - (half - Vec2(r));
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

bool KnownShape(const std::string& name) {
    for (const char* known : {"circle", "ring", "line", "polygon", "rect", "path", "pie", "arc"})
        if (name == known)
            return true;
    return false;
}

// The pixels a shape can touch: its outline box widened by what grows or softens it.
void ShapeBounds(const TextureShape& s, Vec2& lo, Vec2& hi) {
    float reach = 0;
    if (s.shape == "circle" || s.shape == "pie" || s.shape == "ring" || s.shape == "arc") {
        reach = s.radius + (s.shape == "ring" || s.shape == "arc" ? s.width * 0.5f : 0.0f);
        lo = s.center - Vec2(reach), hi = s.center + Vec2(reach);
        // The radius is already in lo and hi; keeping it would widen the box twice.
        reach = 0;
    } else if (s.shape == "polygon" || s.shape == "path") {
        // With no points the box stays inverted, so the pixel loops do not run.
        lo = Vec2(1e9f), hi = Vec2(-1e9f);
        for (const Vec2& v : s.points)
            lo = glm::min(lo, v), hi = glm::max(hi, v);
        reach = s.shape == "path" ? s.width * 0.5f : 0.0f;
    } else {
        lo = glm::min(s.from, s.to), hi = glm::max(s.from, s.to);
        reach = s.shape == "line" ? s.width * 0.5f : 0.0f;
    }
    // Coverage ends half a softening width beyond the edge, so the full width plus one pixel
    // leaves room for rounding. A box that is too small would cut the shape off in a straight
    // line.
    reach += std::max(s.grow, 0.0f) + s.outline * 0.5f + std::max(s.feather, 1.0f) + 1.0f;
    lo -= Vec2(reach), hi += Vec2(reach);
}

Color ShapeColor(const TextureShape& s, const Vec2& p) {
    Vec2 axis = s.gradientTo - s.gradientFrom;
    float len2 = glm::dot(axis, axis);
    // Equal gradient ends mean a flat colour, and returning here avoids the division by zero.
    if (len2 <= 0)
        return s.color;
    float t = std::clamp(glm::dot(p - s.gradientFrom, axis) / len2, 0.0f, 1.0f);
    return Color{s.color.r + (s.color2.r - s.color.r) * t, s.color.g + (s.color2.g - s.color.g) * t,
                 s.color.b + (s.color2.b - s.color.b) * t, s.color.a + (s.color2.a - s.color.a) * t};
}

float BaseDistance(const TextureShape& s, const Vec2& p) {
    if (s.shape == "circle")
        return glm::length(p - s.center) - s.radius;
    // Distance to the centre line of the band, less half its width.
    if (s.shape == "ring")
        return std::abs(glm::length(p - s.center) - s.radius) - s.width * 0.5f;
    if (s.shape == "line")
        return SegmentDistance(p, s.from, s.to) - s.width * 0.5f;
    if (s.shape == "polygon")
        return PolygonDistance(s.points, p);
    if (s.shape == "path")
        return PathDistance(s.points, p) - s.width * 0.5f;
    // The larger of two distances is the overlap of the two areas, here the disc and the wedge.
    if (s.shape == "pie")
        return std::max(glm::length(p - s.center) - s.radius, WedgeDistance(s, p));
    if (s.shape == "arc")
        return std::max(std::abs(glm::length(p - s.center) - s.radius) - s.width * 0.5f, WedgeDistance(s, p));
    // "rect": from and to are opposite corners; radius rounds them.
    return RectDistance(s, p);
}

}  // namespace

float ShapeDistance(const TextureShape& s, const Vec2& p) {
    // Growing comes before the outline, so the stroke is centred on the grown edge: an outline of
    // 4 covers 2 pixels on either side of it.
    float d = BaseDistance(s, p) - s.grow;
    return s.outline > 0 ? std::abs(d) - s.outline * 0.5f : d;
}

void RasterizeShapes(const Texture& t, std::vector<std::uint8_t>& rgba) {
    int w = std::max(1, t.width), h = std::max(1, t.height);
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = Unorm(t.color.r), rgba[i + 1] = Unorm(t.color.g), rgba[i + 2] = Unorm(t.color.b);
        rgba[i + 3] = Unorm(t.color.a);
    }
    for (const TextureShape& s : t.shapes) {
        if (!KnownShape(s.shape)) {
            Log::Warningf(
                "Texture '{}': unknown shape \"{}\" left out (circle, ring, rect, line, polygon, path, "
                "pie or arc)",
                t.path(), s.shape);
            continue;
        }
        Vec2 lo, hi;
        ShapeBounds(s, lo, hi);
        int x0 = std::max(0, static_cast<int>(std::floor(lo.x))),
            x1 = std::min(w, static_cast<int>(std::ceil(hi.x)));
        int y0 = std::max(0, static_cast<int>(std::floor(lo.y))),
            y1 = std::min(h, static_cast<int>(std::ceil(hi.y)));
        // At least one pixel wide, which smooths the edges of shapes without a feather.
        float soft = std::max(1.0f, s.feather);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Vec2 p(x + 0.5f, y + 0.5f);
                // The edge itself gets half coverage. With a feather of 4, distances of -2, 0, 1
                // and 2 give 1, 0.5, 0.25 and 0.
                float coverage = std::clamp(0.5f - ShapeDistance(s, p) / soft, 0.0f, 1.0f);
                if (coverage > 0)
                    Blend(&rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)) *
                                4],
                          ShapeColor(s, p), coverage, s.erase);
            }
        }
    }
}

void SoftSpot(int size, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Scaled so that 1 is the middle of a side; the corners lie beyond it and clamp to
            // alpha 0.
            float d = glm::length(Vec2(x + 0.5f - c, y + 0.5f - c)) / c;
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                4;
            // White even where alpha is 0, so filtering between texels does not darken the rim.
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
            // Smoothstep flattens the falloff at the centre and the rim: 0.25 becomes about 0.16,
            // while 0.5 stays 0.5.
            rgba[i + 3] = Unorm(a * a * (3 - 2 * a));
        }
    }
}

}  // namespace engine::render
