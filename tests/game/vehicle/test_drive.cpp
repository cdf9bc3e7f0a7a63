// The player car in a level on a flat road with real physics: the wait for the first touch, the
// start wait and throttle ramp, cruising at the speed limit, fuel burn, running dry and refuelling,
// the stall and "plane" respawns, rocket hits, ramp flights and landings, race-car pushes and boosts.
#include "LevelRig.h"
#include "game/vehicle/CarSoundManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace playertest {
namespace {

using engine::Vec3;

// Fuel one step should burn: the speed is held to 0..65, taken as a percentage of 65, and a tenth
// of that is burned per second. At 65 with a burn rate of 1 that is 10 units a second, at 32.5 it
// is 5, and rolling backwards costs nothing.
float Expected(float speed, float burnRate, float dt) {
    return std::clamp(speed, 0.0f, 65.0f) / 65.0f * 100.0f * 0.1f * burnRate * dt;
}

// No StartPlaying() here, so the level must stay idle: steering input reaches the vehicle, while
// throttle, fuel and speed events stay untouched.
TEST_F(LevelTest, IdleUntilTheFirstTouchOnlySteers) {
    Load();
    int speedEvents = 0;
    player->OnSpeedChanged.Subscribe([&](float) { ++speedEvents; });
    Steer(1);
    Seconds(2);
    EXPECT_EQ(level->currentState, State::Idle);
    EXPECT_FLOAT_EQ(vehicle->Steering(), vehicle->SteerAngle()) << "the wheels follow the input before play";
    Steer(-0.5f);
    Frame();
    EXPECT_FLOAT_EQ(vehicle->Steering(), -0.5f * vehicle->SteerAngle());
    EXPECT_EQ(vehicle->throttle, 0);
    EXPECT_EQ(speedEvents, 0);
    EXPECT_FLOAT_EQ(player->Fuel(), 60);
    EXPECT_TRUE(player->isStarting);
    // A tolerance rather than zero, since the car may still move a little on its suspension.
    EXPECT_LT(std::abs(Speed()), 0.5f);
}

// Times both phases from the moment play starts: isStarting turning false ends the wait,
// isFirstTime turning false ends the ramp.
TEST_F(LevelTest, WaitsOneAndAHalfSecondsThenRampsTheThrottleOverFive) {
    Load();
    Seconds(0.5);  // settle on the suspension
    StartPlaying();
    const float t0 = engine::Time::GameTime();
    // A value of -1 means "not seen yet"; each time is stored once, on the first frame that shows
    // the change.
    float invokedAt = -1, rampEndedAt = -1;
    // At 60 frames a second this gives 8 s, enough for 1.5 s of waiting and 5 s of ramp with 1.5 s
    // to spare.
    for (int i = 0; i < 60 * 8; ++i) {
        Frame();
        const float t = engine::Time::GameTime() - t0;
        if (invokedAt < 0 && !player->isStarting)
            invokedAt = t;
        // Comes after invokedAt is stored, so the frame that ends the wait is no longer held to
        // zero throttle and goes on to the ramp check.
        if (invokedAt < 0) {
            ASSERT_EQ(vehicle->throttle, 0) << "no throttle during the start wait, t=" << t;
            ASSERT_FLOAT_EQ(player->Fuel(), 60) << "no fuel burns before the ramp, t=" << t;
            continue;
        }
        if (rampEndedAt < 0 && !Probe::isFirstTime(*player))
            rampEndedAt = t;
        // The frame that ends the ramp is left out. Halfway, 2.5 s in, the throttle should be
        // 0.25; the tolerance of 0.01 equals 0.1 s of ramp.
        if (rampEndedAt < 0) {
            // The ramp rises linearly from 0 to 0.5 over 5 s.
            ASSERT_NEAR(Probe::startThrottle(*player), 0.5f * (t - invokedAt) / 5.0f, 0.01f) << "t=" << t;
        }
    }
    EXPECT_NEAR(invokedAt, 1.5f, 0.05f);
    EXPECT_NEAR(rampEndedAt - invokedAt, 5.0f, 0.05f);
    // Read after the loop, so the final value must also hold once the ramp is over.
    EXPECT_FLOAT_EQ(Probe::startThrottle(*player), 0.5f);
    EXPECT_GT(Speed(), 40) << "the ramp gets the car going";
}

TEST_F(LevelTest, CruisesAtTheSpeedLimitWithTheCruiseThrottle) {
    Load();
    // Without burning, the ten seconds of cruising below cannot be cut short by an empty tank.
    player->burnRate = 0;
    PlayUntilCruise();
    ASSERT_FALSE(Probe::isFirstTime(*player));
    const float limit = player->MaxSpeed();
    EXPECT_FLOAT_EQ(limit, player->DefaultMaxSpeed()) << "the level start applies the speed limit";
    // Starting values beyond any real speed, so the first sample replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 60 * 10; ++i) {
        Frame();
        const float s = Speed();
        lo = std::min(lo, s);
        hi = std::max(hi, s);
        // The throttle the car last wrote follows the speed it read in the same step.
        ASSERT_EQ(vehicle->throttle, s <= limit ? PlayerController::MaxThrottle : 0.0f) << "speed " << s;
    }
    // The throttle is either full or zero around the limit, so the speed swings about it; these
    // two checks bound the swing to 5 below and 3 above.
    EXPECT_GT(lo, limit - 5) << "the car keeps its pace";
    EXPECT_LT(hi, limit + 3) << "the car does not run away above the limit";
    EXPECT_EQ(Probe::respawnTimeCounter(*player), 0) << "a fast car never counts towards a stall";
}

TEST_F(LevelTest, FuelBurnsInProportionToSpeed) {
    Load();
    struct Sample {
        float fuel, speed, dt;
    };
    std::vector<Sample> samples;
    // Speed and frame time are captured inside the event, because they must belong to the same
    // step as the fuel value they are compared with.
    player->OnFuelChanged.Subscribe([&](float f) {
        samples.push_back({f, vehicle->Speed(), engine::Time::DeltaTime()});
    });
    StartPlaying();
    // Covers the 1.5 s wait and 4 s of ramp, so the car should accelerate through 32.5, half of
    // the 65 at which burning levels off.
    Seconds(5.5);
    // Faster than DefaultMaxSpeed for a moment: it burns like DefaultMaxSpeed.
    body->SetVelocity(car->forward() * 30.0f);
    Seconds(0.2);
    // Stops the test here if there are too few events, as the loop below would otherwise prove
    // little or nothing.
    ASSERT_GT(samples.size(), 100u);
    bool sawFast = false, sawHalf = false;
    // Starts at 1 because the burn is the difference from the previous event. The first event has
    // none before it.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        EXPECT_NEAR(samples[i - 1].fuel - s.fuel, Expected(s.speed, 1, s.dt), 1e-4) << "event " << i;
        // The two flags make sure both parts of the formula were met: the capped part above 65 and
        // the proportional part near half speed.
        sawFast = sawFast || s.speed > 70;
        sawHalf = sawHalf || std::abs(s.speed - 32.5f) < 5;
    }
    EXPECT_TRUE(sawFast);
    EXPECT_TRUE(sawHalf);
}

// One drive taken through four conditions in turn; the fuel level stored while boosting is the
// reference for the later checks too.
TEST_F(LevelTest, NoFuelBurnsInTheAirWhileBoostingOrInBonusLevels) {
    Load();
    StartPlaying();
    // Before the ramp the car may roll, but burns nothing.
    body->SetVelocity(car->forward() * 15.0f);
    // Ends 0.2 s before the 1.5 s start wait does, so rolling alone must not have cost fuel.
    Seconds(1.3);
    EXPECT_FLOAT_EQ(player->Fuel(), 60);
    // Now 4.3 s into play, well inside the ramp: burning has to be under way, or the "no burn"
    // checks that follow would mean nothing.
    Seconds(3);
    ASSERT_LT(player->Fuel(), 60);

    // Boost flames on: no burn.
    vehicle->boosting = true;
    // Read after the flag is set and with no frame in between, so nothing can burn between the
    // reading and the boost.
    float f = player->Fuel();
    Seconds(1);
    EXPECT_FLOAT_EQ(player->Fuel(), f);
    vehicle->boosting = false;

    // Bonus level: no burn at all.
    player->burnRate = 0;
    Seconds(1);
    EXPECT_FLOAT_EQ(player->Fuel(), f);
    player->burnRate = 1;

    // Airborne: each frame in the air leaves the fuel as it was.
    car->SetPosition(car->position() + Vec3(0, 4, 0));
    int airborneFrames = 0;
    // Under gravity of 9.81 a 4 m drop lasts about 0.9 s, some 54 of these 90 frames. The rest
    // leave time on the road for burning to resume.
    for (int i = 0; i < 90; ++i) {
        float before = player->Fuel();
        Frame();
        // The fuel is read before the frame and the ground check after it, so a frame that ends in
        // the air must not have burned any.
        if (!vehicle->IsGrounded()) {
            ++airborneFrames;
            ASSERT_FLOAT_EQ(player->Fuel(), before);
        }
    }
    EXPECT_GT(airborneFrames, 20);
    EXPECT_LT(player->Fuel(), f) << "and burning resumes on the road";
}

TEST_F(LevelTest, RunningDryBrakesTheCarAndLosesTheLevel) {
    Load();
    std::vector<State> states;
    std::vector<float> fuels;
    player->OnFuelChanged.Subscribe([&](float v) { fuels.push_back(v); });
    StartPlaying();
    // The limit of 30 s keeps the test from hanging if the level is not lost. At 10 units a second
    // the 60 units last at least 6 s.
    for (int i = 0; i < 60 * 30 && level->currentState != State::Lose; ++i) {
        Frame();
        // Stores a state only when it differs from the last one, which leaves the order of changes
        // and not one entry per frame.
        if (states.empty() || states.back() != level->currentState)
            states.push_back(level->currentState);
    }
    EXPECT_EQ(states, (std::vector<State>{State::Playing, State::OutOfFuel, State::Lose}));
    ASSERT_FALSE(fuels.empty());
    // The last burn empties the tank to exactly 0, never below; then burning stops.
    EXPECT_EQ(fuels.back(), 0.0f);
    EXPECT_GE(*std::min_element(fuels.begin(), fuels.end()), 0.0f);
    // Exactly one event at zero: reaching empty is reported once and not again while the car rolls
    // out.
    EXPECT_EQ(std::count_if(fuels.begin(), fuels.end(), [](float v) { return v <= 0; }), 1);
    EXPECT_TRUE(vehicle->outOfFeul);
    EXPECT_LT(glm::length(body->velocity()), 0.2f);
}

// The argument of CollectedFuel is a share of the 100-unit tank. 60 plus 0.3 of a tank gives 90,
// and a further 0.25 would make 115 but is cut to 100.
TEST_F(LevelTest, RefuelInTimeReturnsToPlayingAndNeverOverfills) {
    Load();
    std::vector<float> fuels;
    player->OnFuelChanged.Subscribe([&](float v) { fuels.push_back(v); });
    player->CollectedFuel(0.3f);
    EXPECT_FLOAT_EQ(player->Fuel(), 90);
    player->CollectedFuel(0.25f);
    EXPECT_FLOAT_EQ(player->Fuel(), 100) << "the tank holds fuelCapacity";
    // The events carry the fuel after the cap, so the second one reports 100 and not 115.
    EXPECT_EQ(fuels, (std::vector<float>{90, 100}));
    auto* sound = player->GetComponent<VehicleBehaviour::CarSoundManager>();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsRefueling()) << "each can plays the refuelling sound";

    StartPlaying();
    for (int i = 0; i < 60 * 30 && level->currentState != State::OutOfFuel; ++i)
        Frame();
    ASSERT_EQ(level->currentState, State::OutOfFuel);
    // The can has to arrive while the car still moves, before the level turns from OutOfFuel to
    // Lose.
    ASSERT_GT(glm::length(body->velocity()), 1) << "still rolling out";
    // No frame runs before the checks below, so the return to Playing and the cleared flag must
    // happen inside this call.
    player->CollectedFuel(0.25f);
    EXPECT_EQ(level->currentState, State::Playing);
    EXPECT_FALSE(vehicle->outOfFeul);
    EXPECT_FLOAT_EQ(player->Fuel(), 25) << "a can refills an empty tank, not a negative one";
    // Long enough for a leftover lose condition to show. 25 units last at least 2.5 s at the
    // highest burn rate, so the tank cannot run dry again in this time.
    Seconds(2);
    EXPECT_EQ(level->currentState, State::Playing);
    EXPECT_GT(Speed(), 30) << "the car drives on";
}

TEST_F(LevelTest, RocketHitStopsTheCarAndTheStallRespawnsIt) {
    Load();
    player->burnRate = 0;
    CountRespawns();
    PlayUntilCruise();
    // Copied before the hit, as the place where the respawn must put the car.
    const Vec3 start = level->lastCheckPointPosition();
    // The limit, the handbrake and the fire are checked with no frame in between, so all three
    // must take effect within the call.
    player->Explode();
    EXPECT_EQ(player->MaxSpeed(), 0);
    EXPECT_TRUE(vehicle->handbrake);
    ASSERT_NE(Probe::fire(*player), nullptr);
    EXPECT_TRUE(Probe::fire(*player)->isPlaying());

    float slowSince = -1;
    // Ends on the very frame of the respawn, so the position and flags below are read before the
    // car can drive off again.
    for (int i = 0; i < 60 * 10 && respawns == 0; ++i) {
        Frame();
        // Taken on the first frame below 5 and not reset, so the 3 s check also relies on the car
        // staying slow after that.
        if (slowSince < 0 && Speed() < 5)
            slowSince = engine::Time::GameTime();
    }
    ASSERT_EQ(respawns, 1);
    ASSERT_GT(slowSince, 0);
    EXPECT_NEAR(engine::Time::GameTime() - slowSince, 3.0f, 0.05f) << "respawned 3 s after dropping below 5";
    EXPECT_NEAR(glm::length(car->position() - start), 0, 0.01f);
    EXPECT_FALSE(vehicle->handbrake);
    EXPECT_FALSE(Probe::fire(*player)->isPlaying());
    EXPECT_FLOAT_EQ(player->MaxSpeed(), player->DefaultMaxSpeed());
    EXPECT_TRUE(Probe::isFirstTime(*player)) << "every respawn repeats the ramp";
    EXPECT_EQ(level->currentState, State::Playing);
}

TEST_F(LevelTest, AMomentAtSpeedFiveRestartsTheStallCount) {
    Load();
    player->burnRate = 0;
    CountRespawns();
    StartPlaying();
    // The handbrake holds the car still while the level is playing, which lets the stall counter
    // run.
    vehicle->SetHandbrake(true);
    Seconds(2.5);
    EXPECT_NEAR(Probe::respawnTimeCounter(*player), 2.5f, 0.05f);
    body->SetVelocity(car->forward() * 3.0f);  // speed 10.2 for a frame or two
    // A few frames are enough for the counter to see a speed above 5 and start again; the
    // handbrake then stops the car.
    Seconds(0.05);
    EXPECT_LT(Probe::respawnTimeCounter(*player), 0.05f);
    // The slow time now totals about 5 s, but the count since the restart is at most about 2.55 s,
    // so no respawn is due yet.
    Seconds(2.5);
    EXPECT_EQ(respawns, 0);
    // Takes the count past 3 s. The respawn starts a new count, so only one can fall in this
    // second.
    Seconds(1);
    EXPECT_EQ(respawns, 1);
}

TEST_F(LevelTest, RestingOverThePlaneForTwoSecondsRespawns) {
    Load();
    player->burnRate = 0;
    CountRespawns();
    PlayUntilCruise();
    // Onto the "plane" pad, still driving: after 2 s (real time) the car is put back.
    car->SetPosition({300, car->position().y, -80});
    // The two waits bracket the limit: nothing at 1.9 s, and exactly one respawn by 2.1 s.
    Seconds(1.9);
    EXPECT_EQ(respawns, 0);
    Seconds(0.2);
    EXPECT_EQ(respawns, 1);
    EXPECT_LT(std::abs(car->position().x), 1) << "back on the road";

    // Leaving the pad within 2 s: the pending checks find the road and do nothing.
    PlayUntilCruise();
    car->SetPosition({300, car->position().y, -80});
    // Leaves the pad after half the allowed time; the 3 s that follow run well past the moment
    // when a respawn would have been due.
    Seconds(1);
    car->SetPosition({0, car->position().y, 100});
    Seconds(3);
    EXPECT_EQ(respawns, 1);
}

// Landing effects on the car (copies of its landing effect template).
int CountLandingEffects(const engine::Transform& car) {
    int n = 0;
    // Looks at direct children only and matches part of the name, so copies with an added suffix
    // are counted as well.
    for (engine::Transform* child : car.children()) {
        if (child->gameObject()->name().find("LandingDust") != std::string::npos)
            ++n;
    }
    return n;
}

TEST_F(LevelTest, LaunchLowersSensitivityAndALandingRestoresIt) {
    auto LandingEffects = [this] { return CountLandingEffects(*car); };
    Load();
    player->burnRate = 0;
    PlayUntilCruise();
    // Hides the fixture's body, which is the rigid body, within this test: here it is the
    // transform of the visible body that the landing shakes.
    engine::Transform* body = Probe::body(*player);
    // Arms the landing watch by hand; the code under test clears it again when the sensitivity is
    // restored.
    player->checkForGround = true;
    car->SetPosition(car->position() + Vec3(0, 3, 0));
    Frame(3);
    EXPECT_FLOAT_EQ(Probe::currentWheelSensitivity(*player), 0.5f);
    EXPECT_FALSE(Probe::isOnGround(*player));
    // Down again: the probe under the car finds the road.
    int effectsAtLanding = 0;
    float maxPitch = 0;
    float landedAt = -1;
    for (int i = 0; i < 60 * 3; ++i) {
        Frame();
        if (landedAt < 0 && Probe::isOnGround(*player)) {
            landedAt = engine::Time::RealTime();
            // Counted on the landing frame itself, because the effect is gone again by the time
            // the loop ends.
            effectsAtLanding = LandingEffects();
        }
        float x = body->localEulerAngles().x;
        // Euler angles run from 0 to 360, so a small tilt the other way reads as nearly 360.
        // Taking the smaller of x and 360 - x turns 357 into 3.
        maxPitch = std::max(maxPitch, std::min(x, 360 - x));
        // The watch being cleared marks the restore, so the real time read after the loop is the
        // moment of the restore.
        if (landedAt > 0 && !player->checkForGround)
            break;
    }
    ASSERT_GT(landedAt, 0);
    EXPECT_NEAR(engine::Time::RealTime() - landedAt, 1.5f, 0.05f)
        << "restored wheelSensitivityReductionTime later";
    EXPECT_FLOAT_EQ(Probe::currentWheelSensitivity(*player), 1);
    EXPECT_FALSE(Probe::isOnGround(*player));
    EXPECT_GT(maxPitch, 3) << "the landing shakes the body";
    EXPECT_EQ(effectsAtLanding, 1) << "one landing effect on the car";
    EXPECT_EQ(LandingEffects(), 0) << "the effect removes itself once played";
}

TEST_F(LevelTest, LandingAfterFallingToTheSeaShowsNothingButStillRestores) {
    Load();
    player->burnRate = 0;
    PlayUntilCruise();
    player->checkForGround = true;
    car->SetPosition(car->position() + Vec3(0, 3, 0));
    Frame(3);
    // Set while the car is in the air, so that the landing to come finds it.
    player->fallToSea = true;
    int effects = 0;
    float maxPitch = 0;
    // Three seconds cover a fall of about 0.8 s and the 1.5 s until the restore.
    for (int i = 0; i < 180; ++i) {
        Frame();
        // Keeps the highest count over all frames, since an effect that came and went would be
        // missed by a check at the end.
        effects = std::max(effects, CountLandingEffects(*car));
        float x = Probe::body(*player)->localEulerAngles().x;
        maxPitch = std::max(maxPitch, std::min(x, 360 - x));
    }
    EXPECT_FALSE(player->fallToSea) << "cleared by the landing";
    EXPECT_FALSE(player->checkForGround);
    EXPECT_FLOAT_EQ(Probe::currentWheelSensitivity(*player), 1);
    EXPECT_EQ(effects, 0) << "no landing effect";
    EXPECT_LT(maxPitch, 1e-3) << "no landing shake";
}

TEST_F(LevelTest, RaceCarsAheadArePushedOnAndBehindAreLeftAlone) {
    Load();
    engine::GameObject* marker = rt.ActiveScene().CreateObject("RaceCarLayer");
    marker->SetLayer(12);
    // The level's race car object stands for the layer that marks rivals; cases on layer 12 match
    // it and the one on layer 0 does not.
    level->aiRaceCar = marker;
    auto makeCar = [&](Vec3 pos, int layer) {
        engine::GameObject* o = rt.ActiveScene().CreateObject("Rival");
        o->SetLayer(layer);
        o->transform().SetPosition(pos);
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->SetMass(100);
        // Without gravity a rival hangs in the air, so the velocity measured later comes from the
        // push alone.
        rb->SetUseGravity(false);
        o->AddComponent<engine::BoxCollider>();
        return o;
    };
    Frame();
    body->SetVelocity(Vec3(0, 0, 10));
    const Vec3 p(30, 10, 10);  // the contact point
    // Side positions 88 and 92 degrees off the player's forward direction.
    const float a88 = 88 * engine::kDeg2Rad, a92 = 92 * engine::kDeg2Rad;
    // The side cases lie just either side of 90 degrees: at a distance of 3 they are about 0.1 m
    // ahead of the contact point and 0.1 m behind it.
    struct Case {
        const char* what;
        Vec3 rival;
        int layer;
        bool pushed;
    } cases[] = {
        {"ahead", p + Vec3(0, 1.5f, 3), 12, true},
        {"ahead, to the side", p + Vec3(3 * std::sin(a88), 0, 3 * std::cos(a88)), 12, true},
        {"behind, to the side", p + Vec3(3 * std::sin(a92), 0, 3 * std::cos(a92)), 12, false},
        {"behind", p + Vec3(0, 0, -3), 12, false},
        {"not a race car", p + Vec3(0, 0, 3), 0, false},
    };
    for (const Case& c : cases) {
        engine::GameObject* rival = makeCar(c.rival, c.layer);
        Frame();
        engine::Collision hit;
        hit.gameObject = rival;
        hit.collider = rival->GetComponent<engine::BoxCollider>();
        hit.rigidbody = rival->GetComponent<engine::Rigidbody>();
        engine::ContactPoint contact;
        contact.point = p;
        hit.contacts.push_back(contact);
        // Set again for every case, because the frames in between change the car's velocity and
        // the push depends on it.
        body->SetVelocity(Vec3(0, 0, 10));
        // The collision is built by hand and passed in directly, so the contact point and the
        // rival's place are exact.
        player->OnCollisionEnter(hit);
        rt.Frame(0.02);  // exactly one physics step
        const Vec3 v = hit.rigidbody->velocity();
        if (c.pushed) {
            // 10 m/s * 0.5 * 2100 N for one 0.02 s step on 100 kg, towards the car (height counted a third).
            Vec3 d = c.rival - p;
            // For the first case (0, 1.5, 3) becomes (0, 0.5, 3), so the expected velocity is
            // about 0.35 up and 2.07 forward.
            d.y /= 3;
            const Vec3 expected = glm::normalize(d) * 2.1f;
            EXPECT_NEAR(glm::length(v - expected), 0, 0.05f) << c.what;
        } else {
            EXPECT_NEAR(glm::length(v), 0, 1e-4) << c.what;
        }
        // Removed, with a frame to let that take effect, so that the next rival does not meet this
        // one near the same point.
        engine::Destroy(rival);
        Frame();
    }
    // A continuing contact with a race car switches the drift off for a quarter second.
    engine::GameObject* rival = makeCar(p + Vec3(0, 0, 3), 12);
    engine::Collision stay;
    stay.gameObject = rival;
    player->OnCollisionStay(stay);
    EXPECT_FALSE(Probe::driftEnable(*player));
    Seconds(0.3);
    EXPECT_TRUE(Probe::driftEnable(*player));
}

TEST_F(LevelTest, BoostRaisesTheLimitForTwoSecondsThenTheEffectRunsUntilLanded) {
    Load();
    player->burnRate = 0;
    PlayUntilCruise();
    const float limit = player->MaxSpeed();
    // Measured along the car's own forward axis, as the boost multiplies that component.
    const float vz = car->InverseTransformDirection(body->velocity()).z;
    player->Boost(0.5f, true);
    EXPECT_FLOAT_EQ(player->MaxSpeed(), 1.5f * limit);
    EXPECT_NEAR(car->InverseTransformDirection(body->velocity()).z, std::min(1.5f * vz, 61.0f), 1e-3);
    for (const auto& w : vehicle->DriveWheel())
        EXPECT_EQ(w->sidewaysFriction.extremumSlip, 0);
    // A fuel-can boost during a pad boost does nothing; a second pad multiplies the raised limit.
    player->JerryCanBoost(1);
    EXPECT_FLOAT_EQ(player->MaxSpeed(), 1.5f * limit);
    // Multiplies the raised limit by 3: with a limit of 65 that is 97.5 * 3 = 292.5, so the cap of
    // 200 applies.
    player->Boost(2, true);
    EXPECT_FLOAT_EQ(player->MaxSpeed(), 200) << "capped";
    Seconds(1.9);
    EXPECT_FLOAT_EQ(player->MaxSpeed(), 200);
    // The limit phase does not set this flag; it belongs to the effect phase that follows.
    EXPECT_FALSE(vehicle->boosting);
    // Passes the 2 s mark. The limit returns to the default and not to a value divided back from
    // the cap.
    Seconds(0.2);
    EXPECT_FLOAT_EQ(player->MaxSpeed(), player->DefaultMaxSpeed());
    for (const auto& w : vehicle->DriveWheel())
        EXPECT_FLOAT_EQ(w->sidewaysFriction.extremumSlip, 0.2f);
    // On the ground the effect phase ends at the next check.
    Seconds(0.1);
    EXPECT_FALSE(vehicle->boosting);
    EXPECT_FALSE(Probe::isBoosting(*player));

    // The forward velocity is capped at 61; the effect shows until the car lands.
    body->SetVelocity(car->forward() * 50.0f);
    // 50 * 1.5 would be 75, so this boost meets the velocity cap.
    player->Boost(0.5f, false);
    EXPECT_NEAR(car->InverseTransformDirection(body->velocity()).z, 61, 1e-3);
    car->SetPosition(car->position() + Vec3(0, 30, 0));  // about 2.5 s of flight
    // Just past the limit phase and still about 0.4 s before the landing, so the effect must be
    // showing.
    Seconds(2.05);
    EXPECT_TRUE(vehicle->boosting) << "effect phase while airborne";
    auto* camera = VehicleBehaviour::Utils::CameraFollow::Instance();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->jerryCanEffect);
    EXPECT_TRUE(camera->jerryCanEffect->activeSelf());
    // Gives the car up to 120 frames to land; the grounded check after the loop shows that landing
    // ended the effect.
    for (int i = 0; i < 120 && vehicle->boosting; ++i)
        Frame();
    EXPECT_FALSE(vehicle->boosting);
    EXPECT_TRUE(vehicle->IsGrounded());
    EXPECT_FALSE(camera->jerryCanEffect->activeSelf());
}

}  // namespace
}  // namespace playertest
