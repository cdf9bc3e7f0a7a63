// Mass properties of a body from its solid parts: the volume-weighted centre of mass, each part's
// inertia turned into the body's axes and moved by the parallel-axis rule, and the fallbacks.
#include "engine/physics/MassProperties.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::ComputeMassProperties;
using engine::MassPart;
using engine::Quat;
using engine::Vec3;

constexpr float kEps = 1e-5f;

void ExpectVec(const Vec3& got, const Vec3& want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
    EXPECT_NEAR(got.z, want.z, kEps);
}

TEST(MassProperties, CentreOfMassIsTheVolumeWeightedMean) {
    std::vector<MassPart> parts{{1.0f, Vec3(0, 0, 0), Quat(1, 0, 0, 0), Vec3(0.1f)},
                                {3.0f, Vec3(4, 2, 0), Quat(1, 0, 0, 0), Vec3(0.1f)}};
    ExpectVec(ComputeMassProperties(parts).centerOfMass, Vec3(3.0f, 1.5f, 0.0f));
}

TEST(MassProperties, PartsAwayFromTheCentreAddTheParallelAxisTerm) {
    // Two equal parts at x = -1 and x = +1: no shift about x, one unit of d^2 about y and z.
    std::vector<MassPart> parts{{2.0f, Vec3(-1, 0, 0), Quat(1, 0, 0, 0), Vec3(0.2f, 0.3f, 0.4f)},
                                {2.0f, Vec3(1, 0, 0), Quat(1, 0, 0, 0), Vec3(0.2f, 0.3f, 0.4f)}};
    engine::MassProperties mp = ComputeMassProperties(parts);
    ExpectVec(mp.centerOfMass, Vec3(0.0f));
    ExpectVec(mp.inertiaPerMass, Vec3(0.2f, 1.3f, 1.4f));
}

TEST(MassProperties, RotatedPartSwapsItsAxesInTheBodyFrame) {
    // A quarter turn about z: the part's x axis lies along the body's y axis.
    Quat quarter = glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1));
    std::vector<MassPart> parts{{1.0f, Vec3(0.0f), quarter, Vec3(1.0f, 2.0f, 3.0f)}};
    ExpectVec(ComputeMassProperties(parts).inertiaPerMass, Vec3(2.0f, 1.0f, 3.0f));
}

TEST(MassProperties, CustomCentreMovesTheInertiaToIt) {
    std::vector<MassPart> parts{{1.0f, Vec3(0.0f), Quat(1, 0, 0, 0), Vec3(0.5f)}};
    engine::MassProperties mp = ComputeMassProperties(parts, Vec3(0, -2, 0));
    ExpectVec(mp.centerOfMass, Vec3(0, -2, 0));
    ExpectVec(mp.inertiaPerMass, Vec3(4.5f, 0.5f, 4.5f));
}

TEST(MassProperties, FallbacksForNoPartsAndDegenerateInertia) {
    engine::MassProperties none = ComputeMassProperties({});
    ExpectVec(none.centerOfMass, Vec3(0.0f));
    ExpectVec(none.inertiaPerMass, Vec3(1.0f / 6.0f));
    ExpectVec(ComputeMassProperties({}, Vec3(1, 2, 3)).centerOfMass, Vec3(1, 2, 3));

    // A flat part has no inertia about one axis; every axis keeps a small positive value.
    std::vector<MassPart> flat{{1.0f, Vec3(0.0f), Quat(1, 0, 0, 0), Vec3(0.0f, 1.0f, 1.0f)}};
    EXPECT_FLOAT_EQ(ComputeMassProperties(flat).inertiaPerMass.x, 1e-6f);
}

}  // namespace
