// A four-wheeled car on wheel colliders: it settles at the suspension target without jitter,
// accelerates under motor torque as F = m a says, brakes to rest and stays there, turns with the
// steer angle, and keeps its wheels on the road over trigger pads.
#include "tests/physics/PhysicsFixture.h"

#include <cmath>

namespace phystest {
namespace {

constexpr float kMass = 1000.0f;
constexpr float kRadius = 0.35f;
constexpr float kTravel = 0.3f;
constexpr float kWheelBase = 2.6f;

struct Car {
    GameObject* root;
    Rigidbody* rb;
    WheelCollider* wheels[4];  // front left, front right, rear left, rear right
    float Speed() const { return glm::dot(rb->velocity(), root->transform().forward()); }
    void Motor(float rearTorque) {
        wheels[2]->SetMotorTorque(rearTorque);
        wheels[3]->SetMotorTorque(rearTorque);
    }
    void Brake(float torque) {
        for (auto* w : wheels)
            w->SetBrakeTorque(torque);
    }
    void Steer(float degrees) {
        wheels[0]->SetSteerAngle(degrees);
        wheels[1]->SetSteerAngle(degrees);
    }
    float Yaw() const {
        Vec3 f = root->transform().forward();
        return std::atan2(f.x, f.z) * kRad2Deg;
    }
};

Car MakeCar(PhysicsFixture& f, Scene& s, Vec3 at) {
    Car c;
    c.root = s.CreateObject("Car");
    c.root->transform().SetPosition(at);
    c.rb = c.root->AddComponent<Rigidbody>();
    c.rb->SetMass(kMass);
    c.rb->SetAngularDrag(0.05f);
    f.Box("Body", at + Vec3(0, 0.4f, 0), Vec3(1.8f, 0.5f, 4.0f), &c.root->transform());
    const Vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = s.CreateObject("Wheel" + std::to_string(i), &c.root->transform());
        w->transform().SetLocalPosition(mounts[i]);
        c.wheels[i] = w->AddComponent<WheelCollider>();
        c.wheels[i]->radius = kRadius;
        c.wheels[i]->suspensionDistance = kTravel;
        c.wheels[i]->suspensionSpring = SuspensionSpring{35000, 3500, 0.5f};
    }
    c.rb->SetCenterOfMass(Vec3(0, 0.1f, 0));
    return c;
}

class Wheels : public PhysicsFixture {
  protected:
    Car SettledCar() {
        Floor();
        Car c = MakeCar(*this, scene(), Vec3(0, 0.65f, 0));
        Steps(150);
        return c;
    }
    // Extension of a wheel below its mount (from the visible pose).
    static float Extension(WheelCollider* w) {
        Vec3 p;
        Quat q;
        w->GetWorldPose(p, q);
        return glm::dot(w->MountPoint() - p, w->transform()->up());
    }
};

TEST_F(Wheels, CarSettlesAtTheSuspensionTargetWithoutJitter) {
    Car c = SettledCar();
    for (WheelCollider* w : c.wheels) {
        EXPECT_TRUE(w->isGrounded());
        EXPECT_NEAR(Extension(w), kTravel * 0.5f, 0.002f);
        EXPECT_NEAR(w->sprungMass(), kMass / 4, 1.0f);
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_NEAR(hit.force, kMass / 4 * 9.81f, 25.0f);
    }
    // Mount height: road + radius + extension.
    EXPECT_NEAR(c.root->transform().position().y, kRadius + kTravel * 0.5f, 0.003f);
    Vec3 start = c.root->transform().position();
    float worst = 0, worstSpin = 0;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        worst = std::max(worst, glm::length(c.rb->velocity()));
        worstSpin = std::max(worstSpin, glm::length(c.rb->angularVelocity()));
    }
    EXPECT_LT(worst, 1e-3f);
    EXPECT_LT(worstSpin, 1e-3f);
    EXPECT_LT(glm::length(c.root->transform().position() - start), 1e-3f);
}

TEST_F(Wheels, MotorTorqueAcceleratesAsForceOverMass) {
    Car c = SettledCar();
    c.Motor(200.0f);
    Steps(150);  // 3 s
    // Two wheels push with T / r each; the four wheels' spin adds I / r^2 each to the mass moved.
    float wheelInertia = 0.5f * 20.0f * kRadius * kRadius;
    float a = 2 * 200.0f / kRadius / (kMass + 4 * wheelInertia / (kRadius * kRadius));
    EXPECT_NEAR(c.Speed(), a * 3.0f, 0.1f * a * 3.0f);
    EXPECT_NEAR(c.root->transform().position().x, 0.0f, 0.05f);  // straight ahead
    // The driven wheels roll with the car (grip, no spin-out at this torque).
    EXPECT_NEAR(c.wheels[2]->angularVelocity() * kRadius, c.Speed(), 0.1f);
}

TEST_F(Wheels, BrakeTorqueStopsTheCarAndHoldsIt) {
    Car c = SettledCar();
    c.Motor(600.0f);
    while (c.Speed() < 10.0f)
        Steps(1);
    c.Motor(0.0f);
    float v0 = c.Speed();
    float z0 = c.root->transform().position().z;
    c.Brake(400.0f);
    int steps = 0;
    while (std::abs(c.Speed()) > 0.01f && steps < 500) {
        Steps(1);
        ++steps;
    }
    float wheelInertia = 0.5f * 20.0f * kRadius * kRadius;
    float decel = 4 * 400.0f / kRadius / (kMass + 4 * wheelInertia / (kRadius * kRadius));
    float expected = v0 * v0 / (2 * decel);
    EXPECT_NEAR(c.root->transform().position().z - z0, expected, 0.15f * expected);
    // At rest it stays put.
    Vec3 stop = c.root->transform().position();
    Steps(100);
    EXPECT_LT(glm::length(c.root->transform().position() - stop), 0.01f);
    EXPECT_LT(glm::length(c.rb->velocity()), 0.01f);
}

TEST_F(Wheels, SteerAngleTurnsTheCarRight) {
    Car c = SettledCar();
    c.Motor(600.0f);
    while (c.Speed() < 8.0f)
        Steps(1);
    c.Motor(0.0f);
    c.Steer(10.0f);
    Steps(10);  // the turn builds up
    float yaw0 = c.Yaw();
    float v = c.Speed();
    Steps(50);
    float turned = c.Yaw() - yaw0;
    // Low slip: the car follows a circle of radius L / tan(steer).
    float radius = kWheelBase / std::tan(10.0f * kDeg2Rad);
    float expected = (v + c.Speed()) * 0.5f / radius * kRad2Deg;
    EXPECT_GT(turned, 0.0f);  // positive steer turns right (towards +x)
    EXPECT_NEAR(turned, expected, 0.3f * expected);
    EXPECT_GT(c.root->transform().position().x, 0.5f);
    for (WheelCollider* w : c.wheels)
        EXPECT_TRUE(w->isGrounded());
}

TEST_F(Wheels, AirborneWheelsHangAtFullTravelAndSpinFreely) {
    Car c = MakeCar(*this, scene(), Vec3(0, 50, 0));
    c.Motor(10.0f);
    Steps(5);
    for (WheelCollider* w : c.wheels) {
        EXPECT_FALSE(w->isGrounded());
        WheelHit hit;
        EXPECT_FALSE(w->GetGroundHit(hit));
        EXPECT_NEAR(Extension(w), kTravel, 1e-4f);
    }
    EXPECT_GT(c.wheels[2]->rpm(), 0.0f);
    EXPECT_EQ(c.wheels[0]->rpm(), 0.0f);
}

TEST_F(Wheels, TriggerPadsOnTheRoadDoNotLiftTheWheels) {
    Floor();
    GameObject* pad = Box("Pad", Vec3(0, 0.05f, 0), Vec3(6, 0.1f, 6));
    pad->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* log = pad->AddComponent<ContactLog>();
    Car c = MakeCar(*this, scene(), Vec3(0, 0.65f, 0));
    Steps(150);
    EXPECT_NEAR(c.root->transform().position().y, kRadius + kTravel * 0.5f, 0.003f);
    for (WheelCollider* w : c.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_EQ(hit.collider->gameObject()->name(), "Floor");
    }
    EXPECT_TRUE(log->lines.empty());  // the body rides above the pad
}

TEST(WheelFriction, CurveRisesToTheExtremumAndEasesToTheAsymptote) {
    WheelFrictionCurve c{0.5f, 1.0f, 1.5f, 0.6f, 1.0f};
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(-0.5f), 1.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.5f), 0.6f);
    EXPECT_FLOAT_EQ(c.Evaluate(10.0f), 0.6f);
    float prev = 0;
    for (int i = 1; i <= 10; ++i) {  // rising up to the extremum at 0.5
        EXPECT_GT(c.Evaluate(0.05f * i), prev);
        prev = c.Evaluate(0.05f * i);
    }
    for (int i = 11; i <= 30; ++i) {  // falling to the asymptote at 1.5
        EXPECT_LT(c.Evaluate(0.05f * i), prev + 1e-6f);
        prev = c.Evaluate(0.05f * i);
    }
    // Smooth at the joins: no step either side of the extremum or the asymptote.
    EXPECT_NEAR(c.Evaluate(0.499f), c.Evaluate(0.501f), 1e-3f);
    EXPECT_NEAR(c.Evaluate(1.499f), c.Evaluate(1.501f), 1e-3f);
    c.stiffness = 0.5f;
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
}

}  // namespace
}  // namespace phystest

namespace phystest {
namespace {

// A world of its own for each run of a comparison.
class OwnWorld : public PhysicsFixture {
  public:
    void TestBody() override {}
};

// Which surface each wheel stood on, step by step, and where the car ended: a car driven across a
// patch lying flush with the floor (their top faces coincide), made after `churn` statics came and
// went (which reshapes Bullet's trees and the order it meets things in).
std::string DriveOverFlushPatch(int churn) {
    OwnWorld w;
    w.Floor();
    for (int i = 0; i < churn; ++i) {
        GameObject* b = w.Box("Gone", Vec3(0.7f * i - 10, 0.5f, 3.0f + 0.3f * i), Vec3(1));
        w.Steps(1);
        Destroy(*b);
    }
    w.Box("Patch", Vec3(0, -0.5f, 10), Vec3(6, 1, 6));
    w.Steps(1);
    Car c = MakeCar(w, w.scene(), Vec3(0, 0.65f, 0));
    std::string out;
    c.Motor(300.0f);
    c.Steer(3.0f);
    for (int s = 0; s < 250; ++s) {
        w.Steps(1);
        for (WheelCollider* wheel : c.wheels) {
            WheelHit hit;
            out += wheel->GetGroundHit(hit) ? hit.collider->gameObject()->name()[0] : '-';
        }
    }
    Vec3 p = c.root->transform().position();
    out += " at " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
    return out;
}

TEST(FlushSurfaces, TheCarDrivesTheSameWayWhateverCameAndWentBefore) {
    std::string plain = DriveOverFlushPatch(0);
    EXPECT_NE(plain.find('P'), std::string::npos) << "the wheels met the patch: " << plain;
    EXPECT_NE(plain.find('F'), std::string::npos);
    for (int churn : {7, 30})
        EXPECT_EQ(DriveOverFlushPatch(churn), plain) << churn << " statics came and went";
}

}  // namespace
}  // namespace phystest
