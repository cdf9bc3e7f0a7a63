// The wheel vehicle's physics step: which wheels drive or brake for each speed and throttle, the
// speed keeper, downforce, the grounded check, the property clamps, the boost effects and the
// set-up before the first frame; and the wheel models of the suspension.
#include "tests/game/vehicle/VehicleFixture.h"

#include <cctype>
#include <cmath>

namespace vehicletest {
namespace {

// One row of the table below: the state set on the car before a single physics step and the
// torques expected after it.
struct StepCase {
    const char* name;
    float speed;
    float throttle;
    bool handbrake;
    bool outOfFuel;
    float brake;  // expected on every wheel
    float motor;  // expected on the drive wheels; NAN: kept from before
    // Makes googletest print the case's name in its messages in place of the raw bytes of the
    // struct.
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class DriveStep : public VehicleFixture, public ::testing::WithParamInterface<StepCase> {};

// Calls the physics step by hand on a car hanging in the air without gravity, so the torques
// depend on the row alone.
TEST_P(DriveStep, SpeedThrottleAndBrakeFlagsSetTheWheelTorques) {
    const StepCase& c = GetParam();
    TestCar car = Car(Vec3(0, 20, 0));
    car.rb->SetUseGravity(false);
    // Has to come before the values below: the set-up writes motor torques of its own and would
    // replace the 123.
    Frames(1);  // the vehicle's set-up
    for (auto* w : car.wheels)
        w->SetMotorTorque(123.0f);
    // Set after the frame, so that no simulation step can change the speed before it is read.
    car.rb->SetVelocity(Vec3(0, 0, ForwardVelocityFor(c.speed)));
    car.vehicle->throttle = c.throttle;
    car.vehicle->handbrake = c.handbrake;
    car.vehicle->outOfFeul = c.outOfFuel;
    car.vehicle->OnPhysicsStep();
    // The speed read back may be above the wanted one by less than 1e-5 but not below it. The row
    // at exactly 4 depends on this, since a value slightly under 4 would drive instead of brake.
    ASSERT_GE(car.vehicle->Speed(), c.speed);
    ASSERT_LT(car.vehicle->Speed() - c.speed, 1e-5f);
    for (auto* w : car.wheels) {
        EXPECT_FLOAT_EQ(w->brakeTorque(), c.brake) << c.name;
        // NAN equals nothing, itself included, so it is tested with isnan. In those rows the 123
        // from above must still be there, which shows that the step wrote no motor torque.
        EXPECT_FLOAT_EQ(w->motorTorque(), std::isnan(c.motor) ? 123.0f : c.motor) << c.name;
    }
}

// Default torque curve at speed 3.99 (between the keys (0, 200) and (50, 300), flat tangents).
float CurveAt(float s) {
    // Reads the curve of a fresh vehicle, so the expected values follow the default. With the keys
    // named above, speed 20 is 0.4 of the way and gives 200 + 100 * 0.352 = 235.2.
    return WheelVehicle().motorTorque.Evaluate(s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveStep,
    ::testing::Values(
        StepCase{"reverse throttle at exactly 4 brakes", 4.0f, -0.5f, false, false, 1500 * 0.5f, NAN},
        StepCase{"just below 4 it drives", 3.99f, -0.5f, false, false, 0.0f, -0.5f * CurveAt(3.99f) * 4 / 4},
        StepCase{"throttle 0 rolling forward: no torque", 10.0f, 0.0f, false, false, 0.0f, 0.0f},
        StepCase{"throttle 0 rolling back: a brake of 0", -10.0f, 0.0f, false, false, 0.0f, NAN},
        StepCase{"forward throttle forwards drives", 20.0f, 1.0f, false, false, 0.0f, CurveAt(20.0f)},
        StepCase{"handbrake", 20.0f, 1.0f, true, false, 1500.0f, 0.0001f},
        StepCase{"handbrake wins over out of fuel", 20.0f, 1.0f, true, true, 1500.0f, 0.0001f},
        StepCase{"out of fuel", 20.0f, 1.0f, false, true, 200.0f, 0.0001f}),
    [](const ::testing::TestParamInfo<StepCase>& i) {
        // "handbrake wins over out of fuel" -> HandbrakeWinsOverOutOfFuel
        std::string name;
        // Test names may hold only letters, digits and underscores, so other characters are
        // dropped and the next one kept is made a capital.
        bool upper = true;
        for (const char* c = i.param.name; *c; ++c) {
            // The cast matters because isalnum and toupper are undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(*c))) {
                upper = true;
                continue;
            }
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
        return name;
    });

// Wheels 0 and 1 take the angle and wheel 2 stays straight. SetSteering only stores the value; the
// physics step passes it on.
TEST_F(VehicleFixture, SteeringGoesToTheTurnWheelsOnly) {
    TestCar car = Car(Vec3(0, 20, 0));
    Frames(1);
    car.vehicle->SetSteering(12.5f);
    car.vehicle->OnPhysicsStep();
    EXPECT_EQ(car.wheels[0]->steerAngle(), 12.5f);
    EXPECT_EQ(car.wheels[1]->steerAngle(), 12.5f);
    EXPECT_EQ(car.wheels[2]->steerAngle(), 0.0f);
}

TEST_F(VehicleFixture, SpeedKeeperFollowsTheTopSpeedUntilFiftyThenPushesBack) {
    // Without wheels there is no drive or brake torque, so a change of speed can come only from
    // the keeper.
    TestCar car = Car(Vec3(0, 20, 0), /*withWheels=*/false);
    car.rb->SetUseGravity(false);
    car.vehicle->downforce = 0;  // only the keeper's push below
    Frames(1);
    PhysicsWorld& world = *PhysicsWorld::Of(&scene());
    // Sets the velocity afresh on each call, so one push does not add to the next. The force shows
    // in the velocity only after world.Step.
    auto stepAt = [&](float speed) {
        car.rb->SetVelocity(Vec3(0, 0, ForwardVelocityFor(speed)));
        car.vehicle->OnPhysicsStep();
    };
    stepAt(30.0f);
    EXPECT_FLOAT_EQ(car.vehicle->maxSpeed, 30.0f);
    stepAt(49.5f);
    EXPECT_FLOAT_EQ(car.vehicle->maxSpeed, 49.5f);
    // The target was still 49.5, below 50, so it follows once more and overshoots to 52.1. From
    // then on it is fixed, and the 60 that follows leaves it alone.
    stepAt(52.1f);  // one step across 50: the target takes it and stays
    EXPECT_FLOAT_EQ(car.vehicle->maxSpeed, 52.1f);
    stepAt(60.0f);
    EXPECT_FLOAT_EQ(car.vehicle->maxSpeed, 52.1f);

    // Below the target: no push until someone reads IsGrounded (the flag is a cache).
    stepAt(40.0f);
    world.Step(kDt);
    EXPECT_NEAR(car.rb->velocity().z, ForwardVelocityFor(40.0f), 1e-5f);
    // This read is part of the sequence and not just a check: it refreshes the cached flag that
    // the next step uses to decide on the push.
    ASSERT_TRUE(car.vehicle->IsGrounded());  // no wheels: grounded
    stepAt(40.0f);
    world.Step(kDt);
    EXPECT_NEAR(car.rb->velocity().z, ForwardVelocityFor(40.0f) + 10 * kDt, 1e-4f);  // 10 m/s^2
    // The same speed and grounded flag as before, so the missing push is due to the handbrake
    // alone.
    car.vehicle->handbrake = true;
    stepAt(40.0f);
    world.Step(kDt);
    EXPECT_NEAR(car.rb->velocity().z, ForwardVelocityFor(40.0f), 1e-5f);
}

TEST_F(VehicleFixture, DownforceFollowsTheSignedSpeed) {
    TestCar car = Car(Vec3(0, 20, 0), false);
    car.rb->SetUseGravity(false);
    car.vehicle->downforce = 5;
    Frames(1);
    PhysicsWorld& world = *PhysicsWorld::Of(&scene());
    // The velocity is replaced in each pass, so the vertical speed from the first does not carry
    // over. At speed 20 the force is 100 N, which on 150 kg gives about 0.013 m/s downwards in a
    // step of 0.02 s.
    for (float speed : {20.0f, -20.0f}) {
        car.rb->SetVelocity(Vec3(0, 0, ForwardVelocityFor(speed)));
        car.vehicle->OnPhysicsStep();
        world.Step(kDt);
        // -up * speed * downforce newtons for one step: pressed down forwards, lifted backwards.
        EXPECT_NEAR(car.rb->velocity().y, -speed * 5 / 150 * kDt, 1e-5f) << speed;
    }
}

TEST_F(VehicleFixture, GroundedNeedsEveryWheelOnActiveObjectsOnTheGround) {
    Floor();
    TestCar car = Car(Vec3(0, 0.45f, 0));
    // Time for the car to settle until its wheels carry it.
    Frames(50);
    EXPECT_TRUE(car.vehicle->IsGrounded());
    // Within one frame the first answer stands.
    car.wheels[3]->gameObject()->SetActive(false);
    // The answer was already worked out in this frame, so switching the wheel off does not show
    // until the next one.
    EXPECT_TRUE(car.vehicle->IsGrounded());
    Frames(1);
    // Three wheels still stand on the floor; one on an inactive object is enough to make the
    // answer false.
    EXPECT_FALSE(car.vehicle->IsGrounded());
    car.wheels[3]->gameObject()->SetActive(true);
    Frames(2);
    EXPECT_TRUE(car.vehicle->IsGrounded());
    car.root->transform().SetPosition(Vec3(0, 10, 0));  // in the air
    Frames(1);
    EXPECT_FALSE(car.vehicle->IsGrounded());
}

TEST_F(VehicleFixture, PropertySettersClampAndFieldsDoNot) {
    WheelVehicle& v = *scene().CreateObject("Car")->AddComponent<WheelVehicle>();
    // A setter and getter pair with an input and the value expected back, so that one loop can
    // test all the properties.
    struct Clamp {
        void (WheelVehicle::*set)(float);
        float (WheelVehicle::*get)() const;
        float in, out;
    };
    // Most rows go past one end of a range, such as 200 degrees coming back as 180. The last shows
    // that Steering has no clamp: 500 stays 500.
    for (Clamp c : {Clamp{&WheelVehicle::SetSteerAngle, &WheelVehicle::SteerAngle, 200, 180},
                    Clamp{&WheelVehicle::SetSteerAngle, &WheelVehicle::SteerAngle, -5, 0},
                    Clamp{&WheelVehicle::SetThrottle, &WheelVehicle::Throttle, 2, 1},
                    Clamp{&WheelVehicle::SetThrottle, &WheelVehicle::Throttle, -3, -1},
                    Clamp{&WheelVehicle::SetSteerSpeed, &WheelVehicle::SteerSpeed, 0, 0.001f},
                    Clamp{&WheelVehicle::SetDriftIntensity, &WheelVehicle::DriftIntensity, 3, 2},
                    Clamp{&WheelVehicle::SetDownforce, &WheelVehicle::Downforce, 9, 5},
                    Clamp{&WheelVehicle::SetJumpVel, &WheelVehicle::JumpVel, 0.5f, 1},
                    Clamp{&WheelVehicle::SetBoost, &WheelVehicle::Boost, 11, 10},
                    Clamp{&WheelVehicle::SetBoostRegen, &WheelVehicle::BoostRegen, 2, 1},
                    Clamp{&WheelVehicle::SetSteering, &WheelVehicle::Steering, 500, 500}}) {
        (v.*c.set)(c.in);
        EXPECT_FLOAT_EQ((v.*c.get)(), c.out);
    }
    // Writing the field bypasses SetThrottle, so code that does this has to keep the value in
    // range itself.
    v.throttle = 2;  // the field itself stores anything
    EXPECT_FLOAT_EQ(v.Throttle(), 2.0f);
}

TEST_F(VehicleFixture, BeforeTheFirstFrameItFindsItsPartsAndPlacesTheCentreOfMass) {
    TestCar car = Car(Vec3(3, 20, 4));
    // Switched off before the first frame, because that is when the vehicle collects its wheels.
    car.wheels[3]->gameObject()->SetActive(false);
    GameObject* com = scene().CreateObject("CenterOfMass", &car.root->transform());
    // An offset in two axes, so that a centre of mass left at the origin or with swapped axes
    // would fail below.
    com->transform().SetLocalPosition(Vec3(0, -0.2f, 0.3f));
    car.vehicle->centerOfMass = Ref<Transform>(&com->transform());
    GameObject* sfx = scene().CreateObject("Boost", &car.root->transform());
    auto* source = sfx->AddComponent<AudioSource>();
    auto clip = AudioClip::Silent("boost", 2.0);
    car.vehicle->boostClip = Ref<AudioClip>(clip.get());
    car.vehicle->boostSource = Ref<AudioSource>(source);
    auto* sound = car.root->AddComponent<SoundRecorder>();
    // A fixed step of 1 s is longer than the frame, so no physics step runs. The values checked
    // below are then exactly what the set-up left.
    rt.clock().fixedDeltaTime = 1.0;  // a first frame without a physics step
    Frames(1);
    rt.clock().fixedDeltaTime = kDt;
    EXPECT_EQ(car.vehicle->_rb.get(), car.rb);
    // Can be compared exactly because the car has not yet fallen or moved.
    EXPECT_EQ(car.vehicle->spawnPosition, Vec3(3, 20, 4));
    EXPECT_NEAR(car.rb->centerOfMass().y, -0.2f, 1e-5f);
    EXPECT_NEAR(car.rb->centerOfMass().z, 0.3f, 1e-5f);
    ASSERT_EQ(car.vehicle->wheels.size(), 3u);  // active wheels only
    // The set-up gives the wheels this tiny motor torque, the same value the braking rows above
    // expect.
    EXPECT_EQ(car.wheels[0]->motorTorque(), 0.0001f);
    EXPECT_EQ(source->clip(), clip.get());
    EXPECT_EQ(car.vehicle->carSoundManager.get(), sound);
}

TEST_F(VehicleFixture, BoostSwitchesFlamesExhaustAndSound) {
    Floor();
    TestCar car = Car(Vec3(0, 0.45f, 0));
    auto* flame = Particles("Flame", &car.root->transform());
    auto* exhaust = Particles("Exhaust", &car.root->transform());
    auto* source = scene().CreateObject("Sfx", &car.root->transform())->AddComponent<AudioSource>();
    // Longer than the frames run below, so the sound stops because it is switched off and not
    // because it has ended.
    auto clip = AudioClip::Silent("boost", 5.0);
    car.vehicle->boostClip = Ref<AudioClip>(clip.get());
    car.vehicle->boostSource = Ref<AudioSource>(source);
    car.vehicle->boostParticles = {Ref<ParticleSystem>(flame)};
    car.vehicle->gasParticles = {Ref<ParticleSystem>(exhaust)};
    Frames(30);
    // The result is not used; the call refreshes the cached ground flag, on which restarting the
    // exhaust depends.
    car.vehicle->IsGrounded();
    car.vehicle->boosting = true;
    Frames(1);
    EXPECT_TRUE(flame->isPlaying());
    EXPECT_FALSE(exhaust->isPlaying());
    EXPECT_TRUE(source->isPlaying());
    // Not allowed (final ramp): flames off, exhaust back on for a grounded player car.
    car.vehicle->allowBoost = false;
    // Refreshed again before the frame that switches the flames off, since boosting stays true and
    // only the permission has changed.
    car.vehicle->IsGrounded();
    Frames(1);
    EXPECT_FALSE(flame->isPlaying());
    EXPECT_TRUE(exhaust->isPlaying());
    EXPECT_FALSE(source->isPlaying());
    // Off again for a car that is no longer the player's: the exhaust stays as it was.
    exhaust->Stop();
    // Boosting is still true, so this allows the flames once more. The frame gives the next
    // switch-off something to turn off.
    car.vehicle->allowBoost = true;
    Frames(1);
    // Changed together with boosting, so the switch-off happens for a car that is not the player's
    // and must not start the exhaust stopped above.
    car.vehicle->isPlayer = false;
    car.vehicle->boosting = false;
    Frames(1);
    EXPECT_FALSE(flame->isPlaying());
    EXPECT_FALSE(exhaust->isPlaying());
}

TEST_F(VehicleFixture, SuspensionTurnsTheWheelModelThirtyTimesASecond) {
    TestCar car = Car(Vec3(0, 50, 0));
    car.rb->SetUseGravity(false);
    GameObject* model = scene().CreateObject("Model", car.wheels[2]->transform());
    auto* susp = car.wheels[2]->gameObject()->AddComponent<VehicleBehaviour::Suspension>();
    susp->wheelModel = Ref<GameObject>(model);
    // With no drive wheels the vehicle's step does not write over the motor torque set by hand
    // below.
    car.vehicle->driveWheel.clear();
    Frames(1);
    car.wheels[2]->SetMotorTorque(5);  // spins freely in the air
    int changes = 0;
    Quat last = model->transform().rotation();
    // Compares the model's rotation after each frame and counts the frames in which it changed.
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        Quat now = model->transform().rotation();
        if (now != last)
            ++changes;
        last = now;
    }
    // 0.6 s of real time at 30 updates per second.
    EXPECT_GE(changes, 14);
    EXPECT_LE(changes, 18);
    Vec3 p;
    Quat q;
    car.wheels[2]->GetWorldPose(p, q);
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared. The tolerance allows for the model lagging behind the wheel between updates.
    EXPECT_NEAR(std::abs(glm::dot(model->transform().rotation(), q)), 1.0f, 0.05f);
    EXPECT_EQ(model->transform().localPosition(), Vec3(0));  // the model is not moved

    // Without the steer: local Euler (x, 1, 1).
    auto* front = car.wheels[0]->gameObject()->AddComponent<VehicleBehaviour::Suspension>();
    GameObject* frontModel = scene().CreateObject("FrontModel", car.wheels[0]->transform());
    front->wheelModel = Ref<GameObject>(frontModel);
    // With the steer cancelled, the 25 degrees set below must not appear in the model's y angle,
    // which stays at 1.
    front->cancelSteerAngle = true;
    car.wheels[0]->SetSteerAngle(25);
    // Four frames are 0.08 s, more than two update intervals, so the model has been turned at
    // least once.
    Frames(4);
    Vec3 e = frontModel->transform().localEulerAngles();
    EXPECT_NEAR(e.y, 1.0f, 0.01f);
    EXPECT_NEAR(e.z, 1.0f, 0.01f);
}

}  // namespace
}  // namespace vehicletest
