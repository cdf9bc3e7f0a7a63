// Rotation conventions and curves.
#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

using namespace engine;

// Holds the engine's math layer to fixed conventions and to the C library. Small tables of inputs
// and wanted values cover Euler angles, curves and awkward trigonometry arguments, while a seeded
// sweep compares the float and double trigonometry with the standard functions. The last test
// turns to rotations built from angles. Random keeps its state between calls, so a test that draws
// numbers seeds it first and repeats the same sequence on each run.
TEST(Math, EulerAnglesRoundTripInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // Angles come back between 0 and 360: -10 returns as 350, -90 as 270 and 370 as 10. The X
    // inputs stay within a quarter turn, because past it the same rotation has a second set of
    // angles and the input need not come back.
    for (Case c :
         {Case{{0, 0, 0}, {0, 0, 0}}, Case{{10, 20, 30}, {10, 20, 30}}, Case{{-10, -90, 0}, {350, 270, 0}},
          Case{{0, 370, 0}, {0, 10, 0}}, Case{{45, 180, 90}, {45, 180, 90}}}) {
        Vec3 e = math::EulerAngles(math::Euler(c.in));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e[i], c.out[i], 1e-3f) << "axis " << i;
    }
    // Z is applied first, then X, then Y.
    Quat q = math::Euler(90, 90, 0);
    Vec3 f = q * math::kForward;  // X turns forward down, then Y turns down... stays down
    // Were Y applied first, it would take forward to (1, 0, 0), which the X turn leaves alone, and
    // the distance here would be about 1.41.
    EXPECT_NEAR(glm::distance(f, Vec3(0, -1, 0)), 0.0f, 1e-5f);
    Vec3 r = math::Euler(0, 0, 90) * math::kRight;  // a Z turn lifts right to up
    EXPECT_NEAR(glm::distance(r, Vec3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(math::Euler(0, 90, 0) * math::kForward, math::kRight), 0.0f, 1e-5f);
}

TEST(Math, CurvesHoldTheirEndsAndFollowTangents) {
    AnimationCurve c = AnimationCurve::Linear(0, 0, 2, 10);
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 5);
    EXPECT_FLOAT_EQ(c.Evaluate(3), 10);
    // Zero tangents make the segment 3t^2 - 2t^3: 0.5 at the middle and 0.028 at t = 0.1. A
    // straight line also passes through 0.5, so the check at 0.1 is the one that tells them apart.
    AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);  // smoothstep midpoint
    EXPECT_LT(flat.Evaluate(0.1f), 0.1f);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0);
}

TEST(Math, RandomRangesAndSeeds) {
    Random::InitState(42);
    int a = Random::Range(0, 1000);
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 1000), a);
    bool sawMin = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(-4, 4);
        ASSERT_GE(v, -4);
        ASSERT_LT(v, 4);  // exclusive maximum
        sawMin |= v == -4;
        float f = Random::Range(2.5f, 5.0f);
        ASSERT_GE(f, 2.5f);
        ASSERT_LE(f, 5.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty range gives back its bound, where a plain remainder by the width would divide by
    // zero.
    EXPECT_EQ(Random::Range(3, 3), 3);
}

// The runtime's own trigonometry against the C library's double forms rounded to float: within one
// float rounding everywhere the game goes, quadrant and branch changes included.
TEST(Math, TrigonometryFollowsTheLibraryWithinARounding) {
    // Measures the gap in float steps just above b: near 1 a step is about 1.2e-7. Equal values
    // leave early, which also covers two equal infinities, whose difference would be NaN. A NaN
    // result fails the limit checks below, since NaN compares false.
    auto ulps = [](float a, float b) {
        if (a == b)
            return 0.0f;
        return std::abs(a - b) /
               std::max(std::numeric_limits<float>::denorm_min(), std::abs(std::nextafter(b, INFINITY) - b));
    };
    auto Ref = [](double (*f)(double), float x) { return static_cast<float>(f(x)); };
    Random::InitState(7);
    for (int i = 0; i < 200000; ++i) {
        float x = Random::Range(-1000.0f, 1000.0f) * (i % 2 ? 1.0f : 0.01f);
        float u = Random::Range(-1.0f, 1.0f);
        float y = Random::Range(-1000.0f, 1000.0f);
        ASSERT_LE(ulps(math::Sin(x), Ref(std::sin, x)), 1.0f) << "sin " << x;
        ASSERT_LE(ulps(math::Cos(x), Ref(std::cos, x)), 1.0f) << "cos " << x;
        ASSERT_LE(ulps(math::Atan(x), Ref(std::atan, x)), 1.0f) << "atan " << x;
        ASSERT_LE(ulps(math::Atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))), 1.0f)
            << "atan2 " << y << ", " << x;
        ASSERT_LE(ulps(math::Asin(u), Ref(std::asin, u)), 1.0f) << "asin " << u;
        ASSERT_LE(ulps(math::Acos(u), Ref(std::acos, u)), 1.0f) << "acos " << u;
        if (std::abs(std::cos(x)) > 1e-3f) {
            ASSERT_LE(ulps(math::Tan(x), Ref(std::tan, x)), 2.0f) << "tan " << x;
        }
        // The factor gives d digits that a float cannot hold, so the double forms are tested on
        // more than widened floats.
        double d = static_cast<double>(x) * 1.000000123;
        ASSERT_NEAR(math::Sin(d), std::sin(d), 4e-16 * std::max(1.0, std::abs(std::sin(d)))) << "sin " << d;
        ASSERT_NEAR(math::Cos(d), std::cos(d), 4e-16 * std::max(1.0, std::abs(std::cos(d)))) << "cos " << d;
    }
}

TEST(Math, TrigonometryOfEdgeValues) {
    const float inf = INFINITY, nan = NAN, pi = kPi;
    struct Case {
        const char* what;
        float got, want;
    };
    for (Case c : {Case{"sin 0", math::Sin(0.0f), 0.0f},
                   Case{"sin -0", math::Sin(-0.0f), -0.0f},
                   Case{"cos 0", math::Cos(0.0f), 1.0f},
                   Case{"sin pi/2", math::Sin(pi / 2), 1.0f},
                   Case{"cos pi", math::Cos(pi), -1.0f},
                   Case{"asin 1", math::Asin(1.0f), pi / 2},
                   Case{"asin -1", math::Asin(-1.0f), -pi / 2},
                   Case{"acos 1", math::Acos(1.0f), 0.0f},
                   Case{"acos -1", math::Acos(-1.0f), pi},
                   Case{"acos 0", math::Acos(0.0f), pi / 2},
                   Case{"atan inf", math::Atan(inf), pi / 2},
                   Case{"atan2 +0,+0", math::Atan2(0.0f, 0.0f), 0.0f},
                   Case{"atan2 +0,-0", math::Atan2(0.0f, -0.0f), pi},
                   Case{"atan2 -0,-1", math::Atan2(-0.0f, -1.0f), -pi},
                   Case{"atan2 1,0", math::Atan2(1.0f, 0.0f), pi / 2},
                   Case{"atan2 -1,0", math::Atan2(-1.0f, 0.0f), -pi / 2},
                   Case{"atan2 inf,inf", math::Atan2(inf, inf), pi / 4},
                   Case{"atan2 -inf,-inf", math::Atan2(-inf, -inf), -3 * pi / 4},
                   Case{"atan2 1,-inf", math::Atan2(1.0f, -inf), pi},
                   Case{"atan2 1,inf", math::Atan2(1.0f, inf), 0.0f},
                   Case{"a huge angle", math::Sin(3.0e7f), std::sin(3.0e7f)}}) {
        EXPECT_NEAR(c.got, c.want, 2e-7f * std::max(1.0f, std::abs(c.want))) << c.what;
        // The near check takes -0 and 0 as equal, so the sign bit is compared apart: sin(-0) must
        // stay -0.
        EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what;
    }
    // NaN equals nothing, itself included, so these results cannot sit in the table above.
    for (float v : {math::Sin(inf), math::Cos(-inf), math::Tan(inf), math::Sin(nan), math::Atan2(nan, 1.0f),
                    math::Asin(1.5f), math::Acos(-1.01f), math::Atan(nan)})
        EXPECT_TRUE(std::isnan(v));
}

// Rotations built on that trigonometry keep their meaning: a turn and its angle, and the slerp's halfway
// point between two turns about one axis.
TEST(Math, RotationsUseTheSameTrigonometry) {
    Quat q = math::AngleAxisRadians(1.25f, math::kUp);
    EXPECT_NEAR(math::RotationAngle(q), 1.25f, 1e-6f);
    // For so small a turn w is within three float steps of 1, and an angle taken from its arc
    // cosine alone would come out near 0.000977, far outside this limit.
    EXPECT_NEAR(math::RotationAngle(math::AngleAxisRadians(0.001f, math::kRight)), 0.001f, 1e-7f);
    Quat half = math::SlerpUnclamped(math::AngleAxis(10, math::kUp), math::AngleAxis(70, math::kUp), 0.5f);
    EXPECT_NEAR(math::Angle(half, math::AngleAxis(40, math::kUp)), 0.0f, 1e-3f);
    // The long way round is never taken: -q is the same rotation.
    Quat near = math::SlerpUnclamped(math::AngleAxis(10, math::kUp), -math::AngleAxis(20, math::kUp), 0.5f);
    // The long way from 10 to 20 degrees would be halfway at 195, a half turn from the wanted 15.
    EXPECT_NEAR(math::Angle(near, math::AngleAxis(15, math::kUp)), 0.0f, 1e-3f);
}
