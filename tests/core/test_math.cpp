// Rotation conventions and curves.
#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

#include <gtest/gtest.h>

using namespace engine;

// Pins down the conventions of the math helpers: the order and direction of Euler turns, how
// curves behave between and beyond their keys, and which ends of a random range are included.
// Angles come back in the range from 0 to 360, so -10 returns as 350 and 370 as 10.
TEST(Math, EulerAnglesRoundTripInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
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
    EXPECT_NEAR(glm::distance(f, Vec3(0, -1, 0)), 0.0f, 1e-5f);
    Vec3 r = math::Euler(0, 0, 90) * math::kRight;  // a Z turn lifts right to up
    EXPECT_NEAR(glm::distance(r, Vec3(0, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(math::Euler(0, 90, 0) * math::kForward, math::kRight), 0.0f, 1e-5f);
}

TEST(Math, CurvesHoldTheirEndsAndFollowTangents) {
    // A straight line of slope 5, so time 1 gives 5; outside the keys the end values hold.
    AnimationCurve c = AnimationCurve::Linear(0, 0, 2, 10);
    EXPECT_FLOAT_EQ(c.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 5);
    EXPECT_FLOAT_EQ(c.Evaluate(3), 10);
    AnimationCurve flat({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);  // smoothstep midpoint
    // With flat tangents the curve starts slowly: 3 * 0.01 - 2 * 0.001 = 0.028 at time 0.1.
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
        // Eight values are possible, so 2000 draws that all miss -4 are practically ruled out.
        int v = Random::Range(-4, 4);
        ASSERT_GE(v, -4);
        ASSERT_LT(v, 4);  // exclusive maximum
        sawMin |= v == -4;
        float f = Random::Range(2.5f, 5.0f);
        ASSERT_GE(f, 2.5f);
        ASSERT_LE(f, 5.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty range gives back its minimum.
    EXPECT_EQ(Random::Range(3, 3), 3);
}
