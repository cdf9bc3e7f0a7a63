// Traffic set pieces on the flat test road, from their content templates: the crossroad and its stop
// triggers, the fuel truck's lane choice and crash timing, and the backing truck's activator.
#include "RoadFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/ai/Crossroad.h"
#include "game/ai/FuelTruckController.h"
#include "game/ai/MovingTruck.h"
#include "game/ai/MovingTruckActivator.h"
#include "game/ai/StopTrigger.h"

using namespace engine;
using namespace Wrenfold::Brimstack;
using Environment::Crossroad::Crossroad;
using Environment::Crossroad::StopTrigger;

namespace {

// Drives the crossroad, the fuel truck and the backing truck through their triggers and steps
// frames to follow what happens next. Touches are made by calling the trigger handlers directly
// with a chosen collider, which fixes their order, while braking, swerving and moving run over
// stepped frames. Set pieces have to be activated before they react, so the tests call Activate or
// enter an activator first. Timed steps are checked against the clock or by waits just short of
// and just past the expected moment.
class Traffic : public roadtest::RoadFixture {
  protected:
    // Steps 60 frames for a second. Adding half a frame before the cut to int rounds to the
    // nearest frame, so a product that lands just below a whole number does not lose one: 9.8 s is
    // 588 frames.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    // The reference is tested first, so activeSelf is not called through an empty one.
    static bool Shown(const Ref<GameObject>& o) { return o && o->activeSelf(); }
};

TEST_F(Traffic, TheCrossroadIgnoresThePlayerUntilActivatedThenTurnsGreenAndArmsItsStops) {
    GameObject* root = Drop("templates/setpieces/Crossroad", {0, 0, 150});
    auto& x = *root->GetComponent<Crossroad>();
    Frames(2);
    auto* car = x.AICars.front()->GetComponent<CarDriver>();
    x.OnTriggerEnter(CarCollider());
    EXPECT_FALSE(Shown(x.redLights));
    EXPECT_FALSE(Shown(x.greenLights)) << "not activated: the lights stay as they are";
    for (const auto& t : x.stopTriggers)
        EXPECT_FALSE(Shown(t)) << "and the stops unarmed";
    EXPECT_FALSE(car->enabled());

    // Passing false must leave the crossroad as it was; only the call with true below switches on
    // the red lights and the cross traffic.
    x.Activate(false);
    EXPECT_FALSE(x.activated);
    x.Activate(true);
    EXPECT_TRUE(Shown(x.redLights));
    EXPECT_TRUE(car->enabled()) << "the cross traffic drives";
    EXPECT_TRUE(x.AICars.front()->GetComponent<CarDriverAI>()->enabled());
    // A car that is not the player's changes nothing.
    MakeAICar({0, 0, 141});
    // The car just made is the last one in the fixture's list. Its touch must leave the red phase
    // alone, so that the player's entry after it can still turn the lights.
    x.OnTriggerEnter(*aiCars_.back()->GetComponentInChildren<BoxCollider>());
    EXPECT_FALSE(Shown(x.greenLights));
    x.OnTriggerEnter(CarCollider());
    EXPECT_FALSE(Shown(x.redLights));
    EXPECT_TRUE(Shown(x.greenLights));
    for (const auto& t : x.stopTriggers)
        EXPECT_TRUE(Shown(t));
}

TEST_F(Traffic, AStopTriggerBrakesOnlyTrafficCarsSeenByTheirOwnObject) {
    GameObject* root = Drop("templates/setpieces/Crossroad", {0, 0, 150});
    auto& x = *root->GetComponent<Crossroad>();
    x.Activate(true);
    Frames(2);
    GameObject* cross = x.AICars.front().get();
    auto* stop = x.stopTriggers.front()->GetComponent<StopTrigger>();
    auto* ai = cross->GetComponent<AIController>();
    auto* follower = cross->GetComponent<CarDriverAI>();
    auto* squeal = cross->GetComponent<AudioSource>();
    Collider& sensor = *cross->GetComponent<BoxCollider>();
    // Belongs to the same car as the sensor but sits on a child object. The trigger looks for the
    // controller on the collider's own object, so this one does not count as a car.
    Collider& child = *cross->transform().Find("Collider")->gameObject()->GetComponent<SphereCollider>();

    // Colliders the trigger leaves alone: one on a child without the controller, one of a race car, one
    // on the race cars' layer.
    stop->OnTriggerEnter(child);
    stop->OnTriggerExit(child);
    EXPECT_FALSE(squeal->isPlaying());
    EXPECT_FALSE(follower->stopped) << "a child collider without the controller";
    // One condition is changed at a time and then put back, so each refusal has a single cause and
    // the sensor is a valid traffic car again for the real touch.
    ai->raceCar = true;
    stop->OnTriggerExit(sensor);
    EXPECT_FALSE(follower->stopped) << "a race car";
    ai->raceCar = false;
    cross->SetLayer(StopTrigger::IgnoredLayer);
    stop->OnTriggerExit(sensor);
    EXPECT_FALSE(follower->stopped) << "a collider on layer 20";
    cross->SetLayer(21);

    stop->OnTriggerEnter(sensor);
    EXPECT_TRUE(squeal->isPlaying()) << "tire squeal on entry";
    // The two events do different work: entry starts the squeal, and leaving the trigger is what
    // makes the car stop.
    stop->OnTriggerExit(sensor);
    EXPECT_TRUE(follower->stopped);
    auto* driver = cross->GetComponent<CarDriver>();
    ASSERT_TRUE(RunUntil([&] { return driver->Stopped(); }, 2)) << "brakes to rest over 1.5 s";
    EXPECT_EQ(driver->GetSpeed(), 0.0f);
    Seconds(3);
    EXPECT_EQ(driver->GetSpeed(), 0.0f) << "and stays stopped";
}

// The tanker, activated with two lanes either side of a centre line along the road at x = 0.
class FuelTruck : public Traffic {
  protected:
    void SetUp() override {
        Traffic::SetUp();
        truck_ = Drop("templates/setpieces/FuelTruck", {0, 0, 100});
        ctl_ = truck_->GetComponent<FuelTruckController>();
        GameObject* c = CreateObject("Center");
        c->transform().SetPosition({0, 0, 100});
        ctl_->center = Ref<Transform>(&c->transform());
        for (int i = 0; i < 3; ++i) {
            ctl_->wayPointsLeft.push_back(Point(-3, 120 + 40 * i));
            ctl_->wayPointsRight.push_back(Point(3, 120 + 40 * i));
        }
        // A kinematic body is not moved by forces, so the car stays where PutCar places it and the
        // truck alone decides the distance between them.
        Player().CarBody()->SetIsKinematic(true);
        // This spot is 10 behind the truck. Each test moves the car in front before its first
        // frame, because a truck that finds itself ahead counts as having passed and stops
        // choosing lanes.
        PutCar(0, 90);
        ctl_->Activate(true);
    }
    Ref<Transform> Point(float x, float z) {
        GameObject* p = CreateObject("P");
        p->transform().SetPosition({x, 0.5f, z});
        return Ref<Transform>(&p->transform());
    }
    void PutCar(float x, float z) { CarRoot().SetPosition({x, 0.45f, z}); }
    // The route the truck follows: 'L', 'R' or '?'.
    char Lane() {
        const auto& w = truck_->GetComponent<CarDriverAI>()->wayPoints;
        if (w == ctl_->wayPointsLeft)
            return 'L';
        return w == ctl_->wayPointsRight ? 'R' : '?';
    }
    GameObject* truck_ = nullptr;
    FuelTruckController* ctl_ = nullptr;
};

TEST_F(FuelTruck, TakesTheLaneAwayFromThePlayerAndStopsChoosingOnceAhead) {
    EXPECT_TRUE(truck_->activeSelf());
    EXPECT_EQ(truck_->GetComponent<CarDriver>()->GetMaxSpeed(), ctl_->speed);
    struct Step {
        float x;
        char lane;
    };
    // Left of the centre line: the right lane; exactly on it: the lane it had; right of it: the left.
    for (Step s : {Step{0, 'L'}, Step{-2, 'R'}, Step{0, 'R'}, Step{2, 'L'}, Step{-2, 'R'}}) {
        SCOPED_TRACE(s.x);
        // Placed relative to the truck each time, because it drives on between steps and must stay
        // behind the car to keep choosing.
        PutCar(s.x, truck_->transform().position().z + 10);
        Frames(1);
        EXPECT_EQ(Lane(), s.lane);
    }
    EXPECT_FALSE(ctl_->passedCar);
    // The truck gets ahead: from then on the player's side no longer matters.
    PutCar(-2, truck_->transform().position().z - 10);
    Frames(1);
    ASSERT_TRUE(ctl_->passedCar);
    PutCar(2, truck_->transform().position().z + 10);
    Frames(30);
    // At x = 2 a truck that was still choosing would take L. Half a second is also well before the
    // swerve, four seconds after the pass, which changes the route for another reason.
    EXPECT_EQ(Lane(), 'R');
    EXPECT_TRUE(ctl_->lostControl);
}

TEST_F(FuelTruck, BlowsUpEightSecondsAfterThePassAndComesToRestTenSecondsLater) {
    PutCar(0, truck_->transform().position().z + 10);
    Frames(2);
    ASSERT_FALSE(ctl_->passedCar);
    PutCar(0, truck_->transform().position().z - 10);
    Frames(1);
    ASSERT_TRUE(ctl_->passedCar);
    const double passed = Time::RealTime();
    // The lane at the pass is remembered because the crash is read from the route: away from this
    // lane at the swerve, then back to it.
    const char lane = Lane();
    ASSERT_TRUE(RunUntil([&] { return Lane() != lane; }, 5));
    EXPECT_NEAR(Time::RealTime() - passed, 4.0, 0.05) << "swerves 2 + 2 s after the pass";
    ASSERT_TRUE(RunUntil([&] { return Lane() == lane; }, 3));
    EXPECT_NEAR(Time::RealTime() - passed, 6.0, 0.05) << "and swerves back rolling 2 s later";
    EXPECT_TRUE(ctl_->crashed);
    EXPECT_FALSE(ctl_->lostControl);
    ASSERT_TRUE(RunUntil([&] { return ctl_->Exploded(); }, 3));
    EXPECT_NEAR(Time::RealTime() - passed, 8.0, 0.05);
    EXPECT_NE(ctl_->firePoint->GetComponentInChildren<ParticleSystem>(), nullptr) << "the fire stays";
    auto* driver = truck_->GetComponent<CarDriver>();
    // The two waits bracket the ten seconds after the explosion: still moving at 9.8 s, at rest by
    // 10.1 s.
    Seconds(9.8);
    EXPECT_FALSE(driver->Stopped());
    Seconds(0.3);
    EXPECT_TRUE(driver->Stopped());
}

TEST_F(Traffic, ABackingTruckReplaysItsSoundOnEveryEntryButMovesOnlyWhileItsTimeLasts) {
    GameObject* truck = Drop("templates/setpieces/MovingTruck", {-8, 0, 120});
    auto& mover = *truck->GetComponentInChildren<Objects::MovingTruck>(true);
    GameObject* trigger = Drop("templates/setpieces/MovingTruckActivator", {0, 0, 100});
    auto& activator = *trigger->GetComponent<Objects::MovingTruckActivator>();
    activator.movingTruck = Ref<Objects::MovingTruck>(&mover);
    Frames(2);
    auto* horn = mover.GetComponent<AudioSource>();
    const Vec3 start = truck->transform().position();
    activator.OnTriggerEnter(CarCollider());
    EXPECT_TRUE(mover.activated);
    EXPECT_TRUE(horn->isPlaying());
    Seconds(0.5);
    // Silenced by hand, so that a playing horn after the next entry can only come from that entry.
    horn->Stop();
    activator.OnTriggerEnter(CarCollider());
    EXPECT_TRUE(horn->isPlaying()) << "a second entry replays the sound";
    ASSERT_TRUE(RunUntil([&] { return mover.time <= 0; }, 3));
    const Vec3 end = truck->transform().position();
    // 5 x 1.6 = 8 m in all, although the second entry came half a second into the move. Had it
    // started the time afresh, the truck would have gone about 10.5 m. The tolerance is a little
    // under two frames of travel.
    EXPECT_NEAR(glm::distance(start, end), 5.0f * 1.6f, 0.15f) << "5 m/s for its time";
    Frames(2);
    EXPECT_FALSE(horn->isPlaying()) << "silent once its time is up";
    activator.OnTriggerEnter(CarCollider());
    Seconds(1);
    EXPECT_EQ(truck->transform().position(), end) << "and it never moves again";
}

}  // namespace
