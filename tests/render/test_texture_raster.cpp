// Pictures drawn from shapes and the triangles of filled images, checked on the CPU.
#include "engine/core/Log.h"
#include "engine/render/ImageFill.h"
#include "engine/render/TextureRaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using engine::render::RasterizeShapes;

namespace {

struct Pixel {
    int r, g, b, a;
};

// Four bytes a pixel, with row y at the shapes' own y: (44, 44) in a 64-wide picture starts at
// byte (44 * 64 + 44) * 4 = 11440. The point must lie inside the picture.
Pixel At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TextureShape Shape(std::string kind) {
    TextureShape s;
    s.shape = std::move(kind);
    s.color = Color{1, 0, 0, 1};
    return s;
}

// Both points are checked for exact alpha, 255 and 0, so they must keep clear of softened edges.
struct ShapeCase {
    const char* what;
    TextureShape shape;
    Vec2 inside, outside;
};

TEST(TextureRaster, EachShapeCoversItsAreaAndNothingElse) {
    auto pie = Shape("pie");
    // Angles run counter-clockwise in degrees from +x: (44, 44) lies at 45 degrees, about 17 from
    // the centre, so it is inside; (20, 44) lies at 135.
    pie.center = {32, 32}, pie.radius = 30, pie.startAngle = 0, pie.endAngle = 90;
    auto wrapped = pie;  // a sector across the +x axis
    wrapped.startAngle = -45, wrapped.endAngle = 45;
    auto arc = Shape("arc");
    // (56, 32) is 24 from the centre like the ring itself, so only its angle rules it out; (20,
    // 32) has the right angle but is 12 out, in the hole.
    arc.center = {32, 32}, arc.radius = 24, arc.width = 8, arc.startAngle = 90, arc.endAngle = 270;
    auto path = Shape("path");
    // (30, 30) lies on the straight line from the last point back to the first, so it stays empty
    // only if the path is left open.
    path.points = {{4, 4}, {60, 4}, {60, 60}}, path.width = 6;
    auto grown = Shape("circle");
    // Radius 10 grown by 8 reaches 18: y = 15 is 17 from the centre and covered, y = 10 is 22 away
    // and not.
    grown.center = {32, 32}, grown.radius = 10, grown.grow = 8;
    auto outline = Shape("rect");
    outline.from = {8, 8}, outline.to = {56, 56}, outline.outline = 6;
    const ShapeCase cases[] = {
        {"pie: the upper right quarter", pie, {44, 44}, {20, 44}},
        {"pie across +x", wrapped, {50, 33}, {32, 58}},
        {"arc: the left half of the ring", arc, {8.5f, 32}, {56, 32}},
        {"arc keeps its hole", arc, {8.5f, 32}, {20, 32}},
        {"path: along its corner", path, {60, 30}, {30, 30}},
        {"grow widens the circle", grown, {32, 15}, {32, 10}},
        {"outline leaves the middle empty", outline, {8, 30}, {32, 32}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Texture t;
        t.width = t.height = 64;
        t.color = Color::Clear();
        t.shapes = {c.shape};
        std::vector<std::uint8_t> px;
        RasterizeShapes(t, px);
        auto in = At(px, 64, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y));
        auto out = At(px, 64, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y));
        EXPECT_EQ(in.a, 255);
        EXPECT_EQ(in.r, 255);
        EXPECT_EQ(out.a, 0);
    }
}

TEST(TextureRaster, GradientsShadeAlongTheirAxisAndFeatherSoftensTheEdge) {
    Texture t;
    t.width = t.height = 64;
    t.color = Color::Clear();
    auto bar = Shape("rect");
    bar.from = {0, 0}, bar.to = {64, 20};
    bar.color = Color{1, 0, 0, 1}, bar.color2 = Color{0, 0, 1, 1};
    bar.gradientFrom = {0, 0}, bar.gradientTo = {64, 0};
    auto glow = Shape("circle");
    // The checks below fit a 16-wide fade centred on the radius, from 4 to 20 out: at 17 a linear
    // ramp leaves 3/16 of 255, about 48. The bar ends at y = 20, clear of the glow.
    glow.center = {32, 44}, glow.radius = 12, glow.feather = 16;
    t.shapes = {bar, glow};
    std::vector<std::uint8_t> px;
    RasterizeShapes(t, px);
    auto left = At(px, 64, 1, 10), middle = At(px, 64, 32, 10), right = At(px, 64, 62, 10);
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 15);
    EXPECT_NEAR(middle.r, 128, 8);
    EXPECT_NEAR(middle.b, 128, 8);
    EXPECT_GT(right.b, 240);
    // The soft circle: solid at its centre, half at its radius, fading out beyond.
    EXPECT_EQ(At(px, 64, 32, 44).a, 255);
    EXPECT_NEAR(At(px, 64, 32 + 12, 44).a, 128, 20);
    int fading = At(px, 64, 32 + 17, 44).a;
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, 80);
}

TEST(TextureRaster, AnUnknownShapeIsNamedInAWarningAndLeftOut) {
    Texture t;
    t.width = t.height = 8;
    t.color = Color::Clear();
    auto odd = Shape("hexagon");
    // The box spans the whole picture, so a fallback to a plain rect would paint (4, 4) and fail
    // the test.
    odd.from = {0, 0}, odd.to = {8, 8};
    t.shapes = {odd};
    LogCapture log;
    std::vector<std::uint8_t> px;
    RasterizeShapes(t, px);
    EXPECT_EQ(At(px, 8, 4, 4).a, 0);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_NE(log.Lines()[0].text.find("hexagon"), std::string::npos);
}

// Whether the point p of the unit rect lies in one of the fill's triangles.
bool Covered(const std::vector<render::UiPoint>& tris, Vec2 p) {
    auto side = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 a = tris[i].uv, b = tris[i + 1].uv, c = tris[i + 2].uv;
        float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
        // Mixed signs put p outside. Accepting either sign alone makes the winding irrelevant, and
        // a point on an edge counts as covered.
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos))
            return true;
    }
    return false;
}

TEST(ImageFill, RadialFillsSweepInsideTheRectFromTheirOrigin) {
    struct Case {
        const char* what;
        FillMethod method;
        int origin;
        bool clockwise;
        Vec2 filled, empty;
    };
    // Half filled: a gauge from the bottom fills its left quarter first when clockwise, its right
    // quarter first otherwise; a corner fill covers the half of its quarter next to its first edge.
    const Case cases[] = {
        {"180 bottom clockwise", FillMethod::Radial180, 0, true, {0.2f, 0.3f}, {0.8f, 0.3f}},
        {"180 bottom counter-clockwise", FillMethod::Radial180, 0, false, {0.8f, 0.3f}, {0.2f, 0.3f}},
        {"180 left clockwise", FillMethod::Radial180, 1, true, {0.3f, 0.8f}, {0.3f, 0.2f}},
        {"90 bottom-left clockwise", FillMethod::Radial90, 0, true, {0.2f, 0.8f}, {0.8f, 0.2f}},
        {"90 top-right counter-clockwise", FillMethod::Radial90, 2, false, {0.2f, 0.8f}, {0.8f, 0.2f}},
        {"360 bottom clockwise", FillMethod::Radial360, 0, true, {0.2f, 0.5f}, {0.8f, 0.5f}},
    };
    // The filled and empty points mirror each other across the middle of the sweep, so a wrong
    // direction swaps them and fails. From the bottom-left corner, half of 90 degrees clockwise
    // from the left edge stops at the diagonal, and (0.2, 0.8) is above it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image img;
        img.SetType(ImageType::Filled);
        img.SetFillMethod(c.method);
        img.SetFillOrigin(c.origin);
        img.SetFillClockwise(c.clockwise);
        img.SetFillAmount(0.5f);
        std::vector<render::UiPoint> tris;
        render::ImageTriangles(img, UiRect{{0, 0}, {1, 1}}, {}, tris);
        // With no triangles, the uncovered check and the loop below would pass without testing
        // anything.
        ASSERT_FALSE(tris.empty());
        EXPECT_TRUE(Covered(tris, c.filled));
        EXPECT_FALSE(Covered(tris, c.empty));
        // The sweep must be cut at the rect's edges, not run out along a circle; the slack only
        // absorbs float rounding.
        for (const auto& p : tris) {
            EXPECT_GE(p.uv.x, -1e-4f);
            EXPECT_LE(p.uv.x, 1 + 1e-4f);
            EXPECT_GE(p.uv.y, -1e-4f);
            EXPECT_LE(p.uv.y, 1 + 1e-4f);
        }
    }
}

}  // namespace
