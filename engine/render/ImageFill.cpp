// Image geometry. Radial fills are fans from the pivot (centre, edge middle or corner) out to the rect's
// boundary, so a quarter-filled 360 image covers exactly a quarter of the rect's angle around its centre.
#include "engine/render/ImageFill.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

void Quad(const Vec2& p0, const Vec2& p1, const Vec2& uv0, const Vec2& uv1, std::vector<UiPoint>& out) {
    UiPoint a{p0, uv0}, b{{p1.x, p0.y}, {uv1.x, uv0.y}}, c{p1, uv1}, d{{p0.x, p1.y}, {uv0.x, uv1.y}};
    out.insert(out.end(), {a, d, c, a, c, b});
}

UiRect Fit(const UiRect& r, const Vec2& sprite) {
    if (sprite.x <= 0 || sprite.y <= 0)
        return r;
    Vec2 s = r.size();
    float k = std::min(s.x / sprite.x, s.y / sprite.y);
    Vec2 half = sprite * k * 0.5f;
    return {r.center() - half, r.center() + half};
}

void Sliced(const UiRect& r, const SpriteInfo& sp, std::vector<UiPoint>& out) {
    Vec2 s = r.size();
    // Border widths in rect units (one sprite pixel per unit), shrunk to fit a small rect.
    float l = sp.border.x, b = sp.border.y, rr = sp.border.z, t = sp.border.w;
    float kx = l + rr > s.x && l + rr > 0 ? s.x / (l + rr) : 1.0f;
    float ky = b + t > s.y && b + t > 0 ? s.y / (b + t) : 1.0f;
    float xs[4] = {r.min.x, r.min.x + l * kx, r.max.x - rr * kx, r.max.x};
    float ys[4] = {r.min.y, r.min.y + b * ky, r.max.y - t * ky, r.max.y};
    float us[4] = {0, l / sp.size.x, 1 - rr / sp.size.x, 1};
    float vs[4] = {0, b / sp.size.y, 1 - t / sp.size.y, 1};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, out);
        }
    }
}

// The point where a ray from p (inside the unit square) at angle a leaves the square.
Vec2 ToEdge(const Vec2& p, float a) {
    Vec2 d(std::cos(a), std::sin(a));
    float t = 1e9f;
    if (d.x > 1e-6f)
        t = std::min(t, (1 - p.x) / d.x);
    if (d.x < -1e-6f)
        t = std::min(t, -p.x / d.x);
    if (d.y > 1e-6f)
        t = std::min(t, (1 - p.y) / d.y);
    if (d.y < -1e-6f)
        t = std::min(t, -p.y / d.y);
    return p + d * t;
}

void Radial(const Image& img, const UiRect& r, std::vector<UiPoint>& out) {
    int origin = img.fillOrigin() & 3;
    Vec2 pivot(0.5f);
    float start = 0, sweep = 2 * kPi;
    switch (img.fillMethod()) {
        case FillMethod::Radial90: {
            // Corners: bottom-left, top-left, top-right, bottom-right. The quarter inside the rect starts
            // at start counter-clockwise; a clockwise fill starts from its other edge.
            const Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            pivot = corners[origin];
            start = -origin * kPi * 0.5f;
            sweep = kPi * 0.5f;
            break;
        }
        case FillMethod::Radial180: {
            const Vec2 mids[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            pivot = mids[origin];
            start = -origin * kPi * 0.5f;
            sweep = kPi;
            break;
        }
        default: {
            // Bottom, right, top, left.
            start = -kPi * 0.5f + origin * kPi * 0.5f;
            break;
        }
    }
    // Clockwise fills turn the negative way from the start direction.
    float dir = img.fillClockwise() ? -1.0f : 1.0f;
    if (img.fillMethod() != FillMethod::Radial360 && img.fillClockwise())
        start += sweep;  // from the other edge of the quarter or half
    float amount = img.fillAmount() * sweep;
    int steps = std::max(1, static_cast<int>(std::ceil(amount / (kPi / 32))));
    auto at = [&](const Vec2& u) { return UiPoint{r.min + u * r.size(), u}; };
    Vec2 prev = ToEdge(pivot, start);
    for (int k = 1; k <= steps; ++k) {
        Vec2 next = ToEdge(pivot, start + dir * amount * static_cast<float>(k) / static_cast<float>(steps));
        // A fan blade that crosses a corner needs the corner too.
        Vec2 mid =
            ToEdge(pivot, start + dir * amount * (static_cast<float>(k) - 0.5f) / static_cast<float>(steps));
        out.insert(out.end(), {at(pivot), at(prev), at(mid), at(pivot), at(mid), at(next)});
        prev = next;
    }
}

}  // namespace

void ImageTriangles(const Image& img, const UiRect& rectIn, const SpriteInfo& sp, std::vector<UiPoint>& out) {
    UiRect r = img.preserveAspect() && img.type() != ImageType::Sliced ? Fit(rectIn, sp.size) : rectIn;
    switch (img.type()) {
        case ImageType::Sliced:
            if (sp.size.x > 0 && sp.size.y > 0 && sp.border != Vec4(0.0f)) {
                Sliced(r, sp, out);
                return;
            }
            break;
        case ImageType::Tiled:
            if (sp.size.x > 0 && sp.size.y > 0) {
                Quad(r.min, r.max, {0, 0}, r.size() / sp.size, out);
                return;
            }
            break;
        case ImageType::Filled: {
            float f = img.fillAmount();
            if (f <= 0)
                return;
            bool reverse = img.fillOrigin() == 1;
            if (img.fillMethod() == FillMethod::Horizontal) {
                float x0 = reverse ? r.max.x - r.size().x * f : r.min.x;
                float u0 = reverse ? 1 - f : 0;
                Quad({x0, r.min.y}, {x0 + r.size().x * f, r.max.y}, {u0, 0}, {u0 + f, 1}, out);
            } else if (img.fillMethod() == FillMethod::Vertical) {
                float y0 = reverse ? r.max.y - r.size().y * f : r.min.y;
                float v0 = reverse ? 1 - f : 0;
                Quad({r.min.x, y0}, {r.max.x, y0 + r.size().y * f}, {0, v0}, {1, v0 + f}, out);
            } else {
                Radial(img, r, out);
            }
            return;
        }
        case ImageType::Simple:
            break;
    }
    Quad(r.min, r.max, {0, 0}, {1, 1}, out);
}

}  // namespace engine::render
