// The AI driver and its route follower on the test loop: a traffic car laps the loop in its lane, the
// driver's step turns its inputs into velocity and yaw rate, and boosts raise the maximum for a while.
#include "AIFixture.h"

#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace aitest {
namespace {

using engine::Vec3;

float FlatDistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    p.y = a.y = b.y = 0;
    Vec3 ab = b - a;
    float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return engine::math::Distance(p, a + ab * t);
}

TEST_F(AIFixture, TrafficCarLapsTheClosedLoopWithinALaneWidth) {
    AIController& car = Car("Traffic");
    CarDriverAI& follower = Follower(car);
    // The lane's centre line: from where the car stands through every waypoint of its route.
    std::vector<Vec3> lane{At(car)};
    for (const auto& w : follower.wayPoints)
        lane.push_back(w->position());
    ASSERT_GT(lane.size(), 20u);
    car.Activate(true);
    float worst = 0;
    const int last = static_cast<int>(follower.wayPoints.size()) - 1;
    bool done = RunUntil(
        [&] {
            float d = 1e9f;
            for (std::size_t i = 1; i < lane.size(); ++i)
                d = std::min(d, FlatDistanceToSegment(At(car), lane[i - 1], lane[i]));
            worst = std::max(worst, d);
            return follower.count == last && engine::math::Distance(At(car), lane.back()) < 16.0f;
        },
        45);
    EXPECT_TRUE(done) << "the car reached its last waypoint, back where it started";
    EXPECT_LT(worst, 3.5f) << "never more than a lane width off its lane";
    Seconds(5);
    EXPECT_LT(engine::math::Distance(At(car), lane.back()), 16.0f) << "and coasts to rest there";
    EXPECT_EQ(follower.count, last);
}

// One physics step per frame (a frame a hair longer than the step, so rounding never skips one): each
// frame is one driver step of 0.02 s.
class DriverStep : public AIFixture {
  protected:
    void SetUp() override {
        AIFixture::SetUp();
        ai = &Car("Traffic");
        driver = &Driver(*ai);
        driver->SetEnabled(true);  // the follower stays off: the test writes the inputs
    }
    void Steps(int n, float forward, float turn) {
        for (int i = 0; i < n; ++i) {
            driver->SetInputs(forward, turn);
            rt.Frame(0.020001);
        }
    }
    float Velocity() { return engine::math::Magnitude(ai->GetComponent<engine::Rigidbody>()->velocity()); }
    AIController* ai = nullptr;
    CarDriver* driver = nullptr;
};

TEST_F(DriverStep, InputsBecomeSpeedVelocityAndYawRate) {
    Steps(50, 1, 0);  // 1 s at full forward amount
    EXPECT_NEAR(driver->speed, 10.0f, 0.05f) << "10 m/s gained per second";
    EXPECT_NEAR(Velocity(), driver->speed * 1.5f, 0.3f) << "the start burst drives at 1.5 times the speed";
    Steps(25, -1, 0);
    EXPECT_NEAR(driver->speed, 10.0f, 0.05f) << "a negative amount holds the speed";
    Steps(25, 0, 0);
    EXPECT_NEAR(driver->speed, 5.0f, 0.05f) << "coasting loses 10 m/s per second";
    Steps(52, 1, 0);  // past the 3 s of the start burst
    EXPECT_FLOAT_EQ(driver->speed, 15.0f) << "clamped to the default maximum";
    // Far from the player and heading its way, the car drives catch-up bursts at once.
    EXPECT_FLOAT_EQ(driver->BoostValue(), 1.1f);
    EXPECT_NEAR(Velocity(), 16.5f, 0.3f) << "a traffic car moves at exactly its driven velocity";

    Steps(10, 1, 1);
    EXPECT_NEAR(driver->turnSpeed, 30.0f, 0.01f) << "150 degrees per second gained per second";
    Steps(1, 1, -1);
    EXPECT_NEAR(driver->turnSpeed, -23.0f, 0.01f) << "reversing snaps to -20 first, then accelerates";
    Steps(1, 1, 0);
    EXPECT_NEAR(driver->turnSpeed, -13.0f, 0.01f) << "straight: the yaw rate decays by 500 per second";
    Steps(2, 1, 0);
    EXPECT_EQ(driver->turnSpeed, 0.0f) << "and stops at 0";
    driver->turnSpeed = 7;
    Steps(1, 1, 0);
    EXPECT_EQ(driver->turnSpeed, 0.0f) << "a rate smaller than one step's decay ends at 0, not across it";
    Steps(150, 0, 0);
    EXPECT_EQ(driver->speed, 0.0f) << "a coasting car comes to rest";
}

TEST_F(DriverStep, BoostsLockOutHalfASecondAndRestoreTheRememberedMaximum) {
    driver->Boost(0.5f);
    EXPECT_FLOAT_EQ(driver->GetMaxSpeed(), 22.5f);
    Steps(10, 0, 0);
    driver->Boost(0.5f);
    EXPECT_FLOAT_EQ(driver->GetMaxSpeed(), 22.5f) << "within 0.5 s a boost is ignored";
    Steps(40, 0, 0);  // 1 s after the first
    driver->Boost(0.5f);
    EXPECT_FLOAT_EQ(driver->GetMaxSpeed(), 33.75f);
    Steps(55, 0, 0);  // 2.1 s after the first
    EXPECT_FLOAT_EQ(driver->GetMaxSpeed(), 15.0f) << "the first boost ends with its remembered maximum";
    Steps(50, 0, 0);  // 2.1 s after the second
    EXPECT_FLOAT_EQ(driver->GetMaxSpeed(), 22.5f) << "the second with the raised one it remembered";
}

}  // namespace
}  // namespace aitest
