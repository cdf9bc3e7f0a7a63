// Shape rasterising by signed distance: a pixel is covered by as much as its centre lies inside.
#include "engine/render/TextureRaster.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

float SegmentDistance(const Vec2& p, const Vec2& a, const Vec2& b) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = glm::dot(ba, ba);
    float h = len2 > 0 ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h);
}

float PolygonDistance(const std::vector<Vec2>& v, const Vec2& p) {
    if (v.size() < 3)
        return 1e9f;
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * std::clamp(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-12f), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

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
        float o = oa > 0 ? (src[k] * a + d * da * (1 - a)) / oa : 0;
        px[k] = static_cast<std::uint8_t>(std::lround(std::clamp(o, 0.0f, 1.0f) * 255.0f));
    }
    px[3] = static_cast<std::uint8_t>(std::lround(oa * 255.0f));
}

std::uint8_t Unorm(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

float ShapeDistance(const TextureShape& s, const Vec2& p) {
    if (s.shape == "circle")
        return glm::length(p - s.center) - s.radius;
    if (s.shape == "ring")
        return std::abs(glm::length(p - s.center) - s.radius) - s.width * 0.5f;
    if (s.shape == "line")
        return SegmentDistance(p, s.from, s.to) - s.width * 0.5f;
    if (s.shape == "polygon")
        return PolygonDistance(s.points, p);
    // "rect": from and to are opposite corners; radius rounds them.
    Vec2 lo = glm::min(s.from, s.to), hi = glm::max(s.from, s.to);
    Vec2 half = (hi - lo) * 0.5f;
    float r = std::clamp(s.radius, 0.0f, std::min(half.x, half.y));
    Vec2 q = glm::abs(p - (lo + hi) * 0.5f) - (half - Vec2(r));
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

void RasterizeShapes(const Texture& t, std::vector<std::uint8_t>& rgba) {
    int w = std::max(1, t.width), h = std::max(1, t.height);
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = Unorm(t.color.r), rgba[i + 1] = Unorm(t.color.g), rgba[i + 2] = Unorm(t.color.b);
        rgba[i + 3] = Unorm(t.color.a);
    }
    for (const TextureShape& s : t.shapes) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float d = ShapeDistance(s, Vec2(x + 0.5f, y + 0.5f));
                float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage > 0)
                    Blend(&rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x)) *
                                4],
                          s.color, coverage, s.erase);
            }
        }
    }
}

void SoftSpot(int size, std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    float c = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d = glm::length(Vec2(x + 0.5f - c, y + 0.5f - c)) / c;
            float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) *
                4;
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
            rgba[i + 3] = Unorm(a * a * (3 - 2 * a));
        }
    }
}

}  // namespace engine::render
