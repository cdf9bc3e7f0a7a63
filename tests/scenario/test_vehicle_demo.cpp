// The headless test drive of the physics test scene: the car reaches cruise speed within the start
// ramp, follows the road through the bend, jumps the ramp and stops under the handbrake.
#include "app/VehicleDemo.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

namespace {

TEST(VehicleDemo, DrivesTheStraightTheBendAndTheRampThenStops) {
    engine::Resources::SetRoot(BRIM_CONTENT_DIR);
    engine::Runtime rt;
    nlohmann::json s = brimstack::RunVehicleDemo(rt);
    SCOPED_TRACE(s.dump());
    ASSERT_FALSE(s.contains("error"));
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
    // Start to the brake point along the road: 310 m north, the bend (94 m), 300 m east.
    EXPECT_GT(s["distance"].get<double>(), 640.0);
    auto stop = s["stopPosition"];
    EXPECT_NEAR(stop[2].get<float>(), 360.0f, 3.0f);  // on the east straight's centre
    EXPECT_GT(stop[0].get<float>(), 300.0f);
}

}  // namespace
