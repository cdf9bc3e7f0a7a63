// The headless test drive of the physics test scene: the car reaches cruise speed within the start
// ramp, follows the road through the bend, jumps the ramp and stops under the handbrake. Where the
// road runs comes from the scene's course, as the drive reads it.
#include "app/DemoCourse.h"
#include "app/VehicleDemo.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

namespace {

using brimstack::DemoCourse;
using engine::Vec3;

TEST(VehicleDemo, DrivesTheStraightTheBendAndTheRampThenStops) {
    engine::Resources::SetRoot(BRIM_CONTENT_DIR);
    engine::Runtime rt;
    nlohmann::json s = brimstack::RunVehicleDemo(rt);
    SCOPED_TRACE(s.dump());
    ASSERT_FALSE(s.contains("error"));
    std::string why;
    std::optional<DemoCourse> course = brimstack::ReadDemoCourse(rt.ActiveScene(), why);
    ASSERT_TRUE(course) << why;

    EXPECT_TRUE(s["tookBend"].get<bool>());
    EXPECT_TRUE(s["jumped"].get<bool>());
    EXPECT_TRUE(s["stopped"].get<bool>());
    // Cruise speed (62 up to 65 game units) within the 5 s start ramp, and kept.
    ASSERT_FALSE(s["cruiseReachedAt"].is_null());
    EXPECT_LE(s["cruiseReachedAt"].get<double>(), 5.0);
    EXPECT_GE(s["cruiseSpeed"].get<double>(), 62.0);
    EXPECT_LE(s["cruiseSpeed"].get<double>(), 65.0);
    EXPECT_LE(s["topSpeed"].get<float>(), 70.0f);  // the landing after the ramp adds a little
    EXPECT_NEAR(s["finalSpeed"].get<float>(), 0.0f, 0.05f);
    // At least the road from the start to the brake point, and stopped past it on the centre line.
    EXPECT_GT(s["distance"].get<double>(), course->LengthToBrakePoint(Vec3(0.0f)));
    auto stop = s["stopPosition"];
    Vec3 at(stop[0].get<float>(), stop[1].get<float>(), stop[2].get<float>());
    EXPECT_LT(course->OffStraight(at), 3.0f);
    EXPECT_TRUE(course->PastBrakePoint(at));
}

// A road north, a quarter bend right, then east; the brake point 30 m along the east straight.
std::unique_ptr<engine::Scene> CourseScene(bool withBrake, int waypoints) {
    auto scene = std::make_unique<engine::Scene>("Course");
    std::vector<Vec3> road{{0, 0, 0},   {0, 0, 20},  {0, 0, 40},  {3, 0, 50},
                           {10, 0, 57}, {20, 0, 60}, {40, 0, 60}, {60, 0, 60}};
    engine::GameObject* wp = scene->CreateObject("Waypoints");
    for (int i = 0; i < waypoints; ++i)
        scene->CreateObject("W", &wp->transform())->transform().SetPosition(road[i]);
    if (withBrake)
        scene->CreateObject("BrakePoint")->transform().SetPosition(Vec3(50, 0, 60));
    return scene;
}

TEST(DemoCourse, FindsTheLastStraightAndMeasuresAlongIt) {
    engine::Runtime rt;
    auto scene = CourseScene(true, 8);
    std::string why;
    std::optional<DemoCourse> c = brimstack::ReadDemoCourse(*scene, why);
    ASSERT_TRUE(c) << why;
    EXPECT_EQ(c->straightStart, Vec3(20, 0, 60));
    EXPECT_EQ(c->straightDir, Vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(c->AlongStraight(Vec3(35, 4, 58)), 15.0f);
    EXPECT_FLOAT_EQ(c->OffStraight(Vec3(35, 4, 58)), 2.0f);
    EXPECT_FALSE(c->PastBrakePoint(Vec3(49.9f, 0, 60)));
    EXPECT_TRUE(c->PastBrakePoint(Vec3(50.1f, 0, 62)));
    // From 10 m up the first leg: 30 m to the bend, the bend's legs, 30 m east.
    float bend = glm::length(Vec3(3, 0, 10)) + glm::length(Vec3(7, 0, 7)) + glm::length(Vec3(10, 0, 3));
    EXPECT_NEAR(c->LengthToBrakePoint(Vec3(1, 0, 10)), 30.0f + bend + 30.0f, 1e-3f);
}

TEST(DemoCourse, ASceneWithoutACourseSaysWhatIsMissing) {
    engine::Runtime rt;
    struct Case {
        bool brake;
        int waypoints;
        const char* missing;
    } cases[] = {{true, 1, "Waypoints"}, {false, 8, "BrakePoint"}};
    for (const Case& k : cases) {
        auto scene = CourseScene(k.brake, k.waypoints);
        std::string why;
        EXPECT_FALSE(brimstack::ReadDemoCourse(*scene, why));
        EXPECT_NE(why.find(k.missing), std::string::npos) << why;
    }
}

}  // namespace
