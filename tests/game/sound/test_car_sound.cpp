// The car sounds: the engine routine and its clip states, the pitch curves with the fake gear, the
// squeal switched by the wheel vehicle's drift-sound calls, and the refuelling sequence's timing.
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/physics/Physics.h"
#include "game/GameTypes.h"
#include "game/camera/CameraTypes.h"
#include "game/sound/SoundTypes.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/VehicleTypes.h"
#include "game/vehicle/WheelVehicle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace engine;
using VehicleBehaviour::CarSoundManager;
using VehicleBehaviour::WheelVehicle;

namespace {

// Drives the car's sound component one frame at a time and reads the results back from its audio
// sources, so no sound output is needed to judge it. The tests of the first fixture use silent
// clips of known length and write the car's speed and flags by hand, which makes each switch time
// computable as clip length divided by pitch. The second fixture puts the component on a physical
// car, where a trail emitter on one wheel turns the squeal on and off through the vehicle. The
// last test builds the rig from template JSON with the real clips and curves. In all of them the
// engine logic waits for StartEngine, while the refuelling sounds and the squeal's delay run
// without it.
constexpr double kDt = 1.0 / 60.0;

class CarSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAudioTypes();
        RegisterCameraTypes();
        RegisterCarSoundTypes();
        // No physics steps: the tests write the car's speed and brake flags themselves.
        rt.clock().fixedDeltaTime = 1000;
        InstallGameRuntime(rt);

        car = rt.ActiveScene().CreateObject("Car");
        vehicle = car->AddComponent<WheelVehicle>();
        engineSource = car->AddComponent<AudioSource>();
        // A pitch the speed curve does not give at speed 25 (that would be 1.0), so a test can
        // tell that nothing has written the engine pitch yet.
        engineSource->SetPitch(0.77f);
        fuelSource = rt.ActiveScene().CreateObject("Fuel", &car->transform())->AddComponent<AudioSource>();
        // The first fuel source starts at 1.1 and the second keeps its default of 1, so the reset
        // tests can see that both end on the first source's pitch.
        fuelSource->SetPitch(1.1f);
        fuelSource2 = rt.ActiveScene().CreateObject("Fuel2", &car->transform())->AddComponent<AudioSource>();
        driftSource = rt.ActiveScene().CreateObject("Squeal", &car->transform())->AddComponent<AudioSource>();
        // The template's squeal: a muted loop that plays from the start.
        driftSource->SetClip(squeal.get());
        driftSource->SetLoop(true);
        driftSource->SetMute(true);
        driftSource->SetVolume(0);
        driftSource->Play();

        sounds = car->AddComponent<CarSoundManager>();
        // The component gets plain pointers from get(); the fixture's unique_ptrs keep owning the
        // clips.
        sounds->starting = Ref<AudioClip>(starting.get());
        sounds->rolling = Ref<AudioClip>(rolling.get());
        sounds->stopping = Ref<AudioClip>(stopping.get());
        sounds->outFuel = Ref<AudioClip>(outFuel.get());
        sounds->fueling = {Ref<AudioClip>(fuel0.get()), Ref<AudioClip>(fuel1.get())};
        sounds->source = Ref<AudioSource>(engineSource);
        sounds->fuelSource = Ref<AudioSource>(fuelSource);
        sounds->fuelSource2 = Ref<AudioSource>(fuelSource2);
        sounds->driftSource = Ref<AudioSource>(driftSource);
        sounds->pitchLevel = AnimationCurve::Linear(0, 0.5f, 100, 2.5f);  // 0.5 + speed / 50
        sounds->fakeGearLevel = AnimationCurve::Linear(0, 0, 10, 1);      // +0.1 per second
        // With the curve above, the cap limits the extra pitch to 3 / 10 = 0.3.
        sounds->maxFakeGearTime = 3;
        vehicle->SetSpeed(25);  // pitch 1: clips play at their own length
        // One frame lets the components start. The fixture never sets the manager's vehicle field,
        // so the component has to find the vehicle on its own object.
        rt.Frame(kDt);
    }

    void SetSpeed(float s) { vehicle->SetSpeed(s); }

    // Starts the engine and runs until the start clip gave way to the rolling loop.
    void StartRolling() {
        sounds->StartEngine();
        // The start clip lasts 1.0 s at pitch 1, so 1.2 s passes its end with some frames to
        // spare. This holds only while the speed is still 25; a lower speed lowers the pitch and
        // stretches the clip.
        rt.RunSeconds(1.2, kDt);
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_EQ(engineSource->clip(), rolling.get());
    }

    // The clips are declared before the runtime. Members are destroyed in reverse order, so the
    // runtime and its audio sources go first and no source outlives the clip it points to.
    std::unique_ptr<AudioClip> starting = AudioClip::Silent("starting", 1.0);
    std::unique_ptr<AudioClip> rolling = AudioClip::Silent("rolling", 1.0);
    std::unique_ptr<AudioClip> stopping = AudioClip::Silent("stopping", 0.8);
    std::unique_ptr<AudioClip> outFuel = AudioClip::Silent("outFuel", 1.2);
    std::unique_ptr<AudioClip> fuel0 = AudioClip::Silent("fuel0", 0.3);
    std::unique_ptr<AudioClip> fuel1 = AudioClip::Silent("fuel1", 0.2);
    std::unique_ptr<AudioClip> squeal = AudioClip::Silent("squeal", 1.0);

    Runtime rt;
    GameObject* car = nullptr;
    WheelVehicle* vehicle = nullptr;
    AudioSource* engineSource = nullptr;
    AudioSource* fuelSource = nullptr;
    AudioSource* fuelSource2 = nullptr;
    AudioSource* driftSource = nullptr;
    CarSoundManager* sounds = nullptr;
};

TEST_F(CarSoundTest, EngineRoutinePlaysTheStartClipThenTheRollingLoop) {
    // Set by the component itself, not by the fixture.
    EXPECT_EQ(sounds->vehicle.get(), vehicle);
    rt.RunSeconds(0.5, kDt);
    EXPECT_FALSE(sounds->Enabled());
    EXPECT_FLOAT_EQ(engineSource->pitch(), 0.77f) << "idle until StartEngine";

    sounds->StartEngine();
    EXPECT_TRUE(sounds->Enabled());
    // StartEngine swaps the clip and plays it within the call; no frame has run since.
    EXPECT_EQ(engineSource->clip(), starting.get());
    EXPECT_FALSE(engineSource->loop());
    EXPECT_TRUE(engineSource->isPlaying());
    // The checks at 0.9 s and 1.1 s bracket the end of the 1.0 s start clip.
    rt.RunSeconds(0.9, kDt);
    EXPECT_EQ(engineSource->clip(), starting.get());
    rt.RunSeconds(0.2, kDt);
    EXPECT_EQ(engineSource->clip(), rolling.get());
    EXPECT_TRUE(engineSource->loop());
    EXPECT_TRUE(engineSource->isPlaying());
    // Three times the length of the rolling clip, so a clip that did not loop would have gone
    // silent by now.
    rt.RunSeconds(3.0, kDt);
    EXPECT_TRUE(engineSource->isPlaying()) << "the rolling clip loops";
}

// The steps share one car and run in order, because the fake gear's timer carries over from one to
// the next. The third step shows the reset, which the fourth needs in order to count from zero
// again.
TEST_F(CarSoundTest, PitchFollowsTheSpeedCurveWithAFakeGearAboveFortyFive) {
    StartRolling();
    struct Step {
        float speed;
        // Frames at 1/60 s: 60 frames bring the timer to 1.0, and 300 would bring it to 5.0
        // without the cap.
        int frames;
        float pitch, gearTimer;
    };
    // pitchLevel = 0.5 + speed / 50; fakeGearLevel = timer / 10, timer capped at 3 s.
    const std::vector<Step> steps = {
        {30, 1, 1.1f, 0},              // plain curve
        {50, 60, 1.5f + 0.1f, 1.0f},   // a second above 45
        {45, 1, 1.4f, 0},              // exactly 45: plain curve, timer reset
        {50, 300, 1.5f + 0.3f, 3.0f},  // five seconds above 45: the extra pitch holds at the cap
        {-10, 1, 0.5f, 0},             // rolling backwards: the curve's first value
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "speed " << s.speed << " for " << s.frames << " frames");
        // The speed stays as written because no physics step runs to recompute it.
        SetSpeed(s.speed);
        rt.RunFrames(s.frames, kDt);
        EXPECT_NEAR(sounds->fakeGearTimer, s.gearTimer, 1e-3f);
        EXPECT_NEAR(engineSource->pitch(), s.pitch, 1e-3f);
    }
}

TEST_F(CarSoundTest, HandbrakeAndRunningDryChangeTheClipOnlyFromTheRollingLoop) {
    StartRolling();
    vehicle->SetHandbrake(true);
    // The flags are polled, so a change shows in the clip after the next frame and not inside the
    // setter.
    rt.Frame(kDt);
    EXPECT_EQ(engineSource->clip(), stopping.get());
    EXPECT_FALSE(engineSource->loop());
    EXPECT_TRUE(engineSource->isPlaying());
    vehicle->SetHandbrake(false);
    // The stopping clip lasts 0.8 s at pitch 1, so 2 s is past its end. Releasing the handbrake
    // must not bring the rolling loop back in that time.
    rt.RunSeconds(2.0, kDt);
    EXPECT_EQ(engineSource->clip(), stopping.get()) << "the stopping clip does not return by itself";
    EXPECT_FALSE(engineSource->isPlaying());

    // Unlike the flags, this call acts at once: clip, loop and playback are checked without a
    // frame in between.
    sounds->ResetToRolling();  // the respawn
    EXPECT_EQ(engineSource->clip(), rolling.get());
    EXPECT_TRUE(engineSource->loop());
    EXPECT_TRUE(engineSource->isPlaying());

    vehicle->SetOutOfFeul(true);
    rt.Frame(kDt);
    EXPECT_EQ(engineSource->clip(), outFuel.get());
    EXPECT_FALSE(engineSource->loop());
    vehicle->SetHandbrake(true);
    // Five frames are about 0.08 s, far less than the 1.2 s out-of-fuel clip, so it is still
    // playing when the handbrake is ignored.
    rt.RunFrames(5, kDt);
    EXPECT_EQ(engineSource->clip(), outFuel.get())
        << "no switch to stopping while the out-of-fuel clip plays";
    // Both flags are cleared before the next frame, so the return to rolling is not followed by a
    // switch to the stopping clip.
    vehicle->SetHandbrake(false);
    vehicle->SetOutOfFeul(false);  // a jerry can in time
    rt.Frame(kDt);
    EXPECT_EQ(engineSource->clip(), rolling.get());
    EXPECT_TRUE(engineSource->loop());
    EXPECT_TRUE(engineSource->isPlaying());

    // Both flags rise before the same frame while the rolling loop plays, which makes the outcome
    // depend only on which one is tested first.
    vehicle->SetHandbrake(true);
    vehicle->SetOutOfFeul(true);
    rt.Frame(kDt);
    EXPECT_EQ(engineSource->clip(), stopping.get()) << "the handbrake wins";

    sounds->StopSource();
    EXPECT_FALSE(engineSource->isPlaying());
}

TEST_F(CarSoundTest, SquealUnmutesAfterTheDelayAndItsVolumeClimbs) {
    StartRolling();  // the volume is part of the engine logic, which runs once the engine started
    // The wheel vehicle's trail emitters reach the sounds through this interface.
    auto* sink = car->GetComponent<VehicleBehaviour::DriftSoundSink>();
    // Compared as interface pointers, since the interface part of an object can have another
    // address than the object itself.
    ASSERT_EQ(sink, static_cast<VehicleBehaviour::DriftSoundSink*>(sounds));

    sink->EnabledDriftSound(true);
    // The test repeats the component's own recurrence: each frame moves the volume by the fraction
    // pitchVolumeSpeed * dt of what is left to minVolume + 1. The climb therefore slows down and
    // only approaches that target. With the values of the template rig below (-0.25 and 0.2), the
    // target is 0.75 and two seconds give about 0.25.
    float expected = 0;
    // Five frames are about 0.083 s, just short of the 0.1 s delay.
    for (int i = 0; i < 5; ++i) {
        rt.Frame(kDt);
        expected =
            math::Lerp(expected, sounds->minVolume + 1, sounds->pitchVolumeSpeed * static_cast<float>(kDt));
    }
    EXPECT_TRUE(driftSource->mute()) << "not before 0.1 s";
    EXPECT_NEAR(driftSource->volume(), expected, 1e-5f) << "the volume climbs during the delay too";
    // Together with the first five this makes 120 frames, or two seconds. The expected volume is
    // carried on from the first loop, so the unmuting must not restart the climb.
    for (int i = 0; i < 115; ++i) {
        rt.Frame(kDt);
        expected =
            math::Lerp(expected, sounds->minVolume + 1, sounds->pitchVolumeSpeed * static_cast<float>(kDt));
    }
    EXPECT_FALSE(driftSource->mute());
    EXPECT_NEAR(driftSource->volume(), expected, 1e-4f);
    EXPECT_GT(driftSource->volume(), 0.1f);

    // Switching off takes effect inside the call. Muting alone would not do: the volume also
    // returns to zero, so that the next drift fades in from silence.
    sink->EnabledDriftSound(false);
    EXPECT_TRUE(driftSource->mute());
    EXPECT_EQ(driftSource->volume(), 0.0f);
    rt.RunFrames(10, kDt);
    EXPECT_EQ(driftSource->volume(), 0.0f) << "the volume only climbs while drifting";
    EXPECT_TRUE(driftSource->isPlaying()) << "the squeal loop keeps playing, muted";
}

// The engine is not started here, so this also shows that the unmute delay runs independently of
// the engine logic that raises the volume.
TEST_F(CarSoundTest, DriftShorterThanTheDelayNeverUnmutes) {
    sounds->EnabledDriftSound(true);
    rt.RunFrames(3, kDt);  // 0.05 s
    sounds->EnabledDriftSound(false);
    // Half a second is five times the delay; a timer left running by the short drift would have
    // unmuted the source in this loop.
    for (int i = 0; i < 30; ++i) {
        rt.Frame(kDt);
        ASSERT_TRUE(driftSource->mute()) << "frame " << i;
    }
    EXPECT_FALSE(sounds->isDriftTimerEnable);
    sounds->EnabledDriftSound(true);  // a new drift starts a new delay
    // Longer than the 0.1 s delay when counted from the second call.
    rt.RunSeconds(0.12, kDt);
    EXPECT_FALSE(driftSource->mute());
}

// What the two refuelling sources do frame by frame.
struct FuelTrace {
    // The size of each list equals the matching play count, and the order is the order of the
    // plays.
    std::vector<float> pitches1, pitches2;  // pitch at the start of each play
    int plays1 = 0, plays2 = 0;
    bool overlap = false;
    // Seconds since the trace began, with -1 for an event that was not seen. An event carries the
    // time at which its frame began, so the difference of two marks is free of that offset.
    double lastEnd = -1, reset = -1;
};

// Advances the runtime itself and derives the events from how the two sources change between
// frames. A play of the first source that is already running on entry counts as its first; the
// second source must be silent then, because its running play would not be counted.
FuelTrace TraceRefuelling(Runtime& rt, CarSoundManager& s, AudioSource& a, AudioSource& b, double seconds,
                          float initialPitch) {
    FuelTrace t;
    bool wasA = a.isPlaying(), wasB = b.isPlaying();
    if (wasA) {
        ++t.plays1;
        t.pitches1.push_back(a.pitch());
    }
    for (double time = 0; time < seconds; time += kDt) {
        rt.Frame(kDt);
        bool nowA = a.isPlaying(), nowB = b.isPlaying();
        // A play is a change from silent to playing between two frames. That is enough because the
        // parts of a pair alternate between the sources, which leaves each one silent for some
        // frames before its next play.
        if (nowA && !wasA) {
            ++t.plays1;
            t.pitches1.push_back(a.pitch());
        }
        if (nowB && !wasB) {
            ++t.plays2;
            t.pitches2.push_back(b.pitch());
        }
        // Overwritten by each pair, so the value left at the end belongs to the last one.
        if (!nowB && wasB)
            t.lastEnd = time;
        t.overlap = t.overlap || (nowA && nowB);
        // Only the first match is kept. The pitches are compared exactly, because the sequence
        // puts the stored pitch back instead of stepping down to it, and the play count keeps a
        // sequence that never began from matching.
        if (t.reset < 0 && t.plays1 > 0 && !s.IsRefueling() && a.pitch() == initialPitch &&
            b.pitch() == initialPitch)
            t.reset = time;
        wasA = nowA;
        wasB = nowB;
    }
    return t;
}

TEST_F(CarSoundTest, CansCollectedDuringAPairPlayOneAfterAnotherEachHigher) {
    const float p0 = fuelSource->pitch();
    const float q0 = fuelSource2->pitch();
    // With no sequence running, the first can plays inside the call. Later cans only join the
    // queue and wait for a frame.
    sounds->PlayFuelCollect();
    EXPECT_TRUE(sounds->IsRefueling());
    EXPECT_FLOAT_EQ(fuelSource->pitch(), p0 + 0.15f) << "the first pair starts at once";
    EXPECT_TRUE(fuelSource->isPlaying());
    // Three frames are 0.05 s, while the first part lasts 0.3 / 1.25 = 0.24 s, so the next two
    // cans arrive during it.
    rt.RunFrames(3, kDt);
    sounds->PlayFuelCollect();  // two more while the first pair plays
    sounds->PlayFuelCollect();
    // The pair that is already playing is not part of the queue count.
    EXPECT_EQ(sounds->fuelingInQueue, 2);

    // The three pairs take about 0.41, 0.36 and 0.32 s, each shorter as the pitch rises. With the
    // 1.5 s of grace time the sequence ends near 2.6 s, well inside the 6 s traced.
    FuelTrace t = TraceRefuelling(rt, *sounds, *fuelSource, *fuelSource2, 6.0, p0);
    EXPECT_EQ(t.plays1, 3) << "the first pair and the two queued ones";
    EXPECT_EQ(t.plays2, 3);
    EXPECT_FALSE(t.overlap) << "each pair's two parts play one after the other";
    ASSERT_EQ(t.pitches1.size(), 3u);
    // From 1.1 the first source climbs by 0.15 per can to 1.25, 1.40 and 1.55; the second climbs
    // from 1.0 by 0.2 to 1.2, 1.4 and 1.6.
    EXPECT_NEAR(t.pitches1[0], p0 + 0.15f, 1e-5f);
    EXPECT_NEAR(t.pitches1[1], p0 + 0.30f, 1e-5f);
    EXPECT_NEAR(t.pitches1[2], p0 + 0.45f, 1e-5f);
    ASSERT_EQ(t.pitches2.size(), 3u);
    EXPECT_NEAR(t.pitches2[0], q0 + 0.2f, 1e-5f);
    EXPECT_NEAR(t.pitches2[1], q0 + 0.4f, 1e-5f);
    EXPECT_NEAR(t.pitches2[2], q0 + 0.6f, 1e-5f);
    // Both sources fall back to the first source's initial pitch 1.5 s after the last pair ended.
    ASSERT_GT(t.reset, 0);
    EXPECT_NEAR(t.reset - t.lastEnd, 1.5, 3 * kDt);
    // The second source began at 1.0 but ends at 1.1.
    EXPECT_EQ(fuelSource2->pitch(), p0);
    EXPECT_EQ(sounds->fuelingTimer, 0.0f);
    EXPECT_EQ(sounds->fuelingInQueue, 0);
}

TEST_F(CarSoundTest, PairTimingFollowsTheClipsAtTheirPitch) {
    // The first can has already raised the pitch when the trace begins, so the initial pitch is
    // found by subtracting the step of 0.15.
    sounds->PlayFuelCollect();
    // First part: 0.3 s at pitch 1.25; second: 0.2 s at pitch 1.2.
    FuelTrace t = TraceRefuelling(rt, *sounds, *fuelSource, *fuelSource2, 3.0, fuelSource->pitch() - 0.15f);
    // 0.24 s + 0.167 s = 0.407 s, so the reset is due near 1.907 s. The few frames of tolerance
    // cover changes that are only seen at frame ends.
    const double pair = 0.3 / 1.25 + 0.2 / 1.2;
    EXPECT_NEAR(t.lastEnd, pair, 3 * kDt);
    EXPECT_NEAR(t.reset, pair + 1.5, 4 * kDt);
}

TEST_F(CarSoundTest, CanDuringTheGraceTimeRestartsIt) {
    const float p0 = fuelSource->pitch();
    sounds->PlayFuelCollect();
    rt.RunSeconds(1.2, kDt);  // the pair (about 0.4 s) is over; 0.7 s of grace time is used up
    ASSERT_TRUE(sounds->IsRefueling());
    ASSERT_FALSE(fuelSource->isPlaying() || fuelSource2->isPlaying());
    sounds->PlayFuelCollect();
    rt.Frame(kDt);  // the running sequence picks the can up on its next frame
    EXPECT_TRUE(fuelSource->isPlaying());
    EXPECT_NEAR(fuelSource->pitch(), p0 + 0.30f, 1e-5f) << "the same sequence goes on, one step higher";
    FuelTrace t = TraceRefuelling(rt, *sounds, *fuelSource, *fuelSource2, 3.0, p0);
    ASSERT_GT(t.reset, 0);
    // A grace time that merely went on from the first pair would end much earlier than this
    // tolerance allows.
    EXPECT_NEAR(t.reset - t.lastEnd, 1.5, 3 * kDt) << "a full grace time after the second pair";
}

TEST_F(CarSoundTest, CanCollectedAsTheGraceTimeRunsOutStillPlays) {
    const float p0 = fuelSource->pitch();
    sounds->PlayFuelCollect();
    // Run to the frame where the grace time has run out but the sequence has not ended yet.
    int guard = 0;
    // The state looked for lies between two frames: the timer has run out, but the sequence only
    // ends on a later one. A can arriving here must extend the sequence and not get lost with it.
    while (!(sounds->fuelingTimer <= 0 && sounds->IsRefueling())) {
        rt.Frame(kDt);
        // The state is due after about 1.9 s, or some 115 frames; the limit of 600 turns an
        // endless loop into a failure.
        ASSERT_LT(++guard, 600);
        ASSERT_TRUE(sounds->IsRefueling());
    }
    sounds->PlayFuelCollect();
    rt.Frame(kDt);
    EXPECT_TRUE(fuelSource->isPlaying()) << "the can is not dropped";
    EXPECT_NEAR(fuelSource->pitch(), p0 + 0.30f, 1e-5f) << "one sequence: the pitch keeps climbing";
    // The second pair takes about 0.36 s and the grace time 1.5 s, so 3 s is enough for the
    // sequence to end.
    rt.RunSeconds(3.0, kDt);
    EXPECT_FALSE(sounds->IsRefueling());
    EXPECT_EQ(fuelSource->pitch(), p0);

    sounds->PlayFuelCollect();  // a later can starts a new sequence from the initial pitch
    EXPECT_NEAR(fuelSource->pitch(), p0 + 0.15f, 1e-5f);
}

// The whole path on a real car: a trail emitter starts and ends its skid mark and the squeal follows.
class DriftSoundFromTrails : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallGameRuntime(rt);
        RegisterAudioTypes();
        RegisterCameraTypes();
        RegisterCarSoundTypes();
        // Physics step and frame step are equal, so a frame advances the physics by one step and
        // the frame counts below can be read as steps.
        rt.clock().fixedDeltaTime = kStep;
        Scene& s = rt.ActiveScene();
        GameObject* floor = s.CreateObject("Floor");
        // A box 1 high centred at -0.5 has its top at height 0.
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({200, 1, 200});

        car = s.CreateObject("Car");
        // 0.65 is the wheel radius 0.35 plus the suspension travel 0.3, so the fully extended
        // wheels just reach the floor and the car settles from there.
        car->transform().SetPosition({0, 0.65f, 0});
        rb = car->AddComponent<Rigidbody>();
        rb->SetMass(1000);
        GameObject* body = s.CreateObject("Body", &car->transform());
        body->transform().SetLocalPosition({0, 0.4f, 0});
        body->AddComponent<BoxCollider>()->SetSize({1.8f, 0.5f, 4.0f});
        const Vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = s.CreateObject("Wheel" + std::to_string(i), &car->transform());
            w->transform().SetLocalPosition(mounts[i]);
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = 0.35f;
            wc->suspensionDistance = 0.3f;
            wc->suspensionSpring = SuspensionSpring{35000, 3500, 0.5f};
            // Overwritten on each pass, so the wheel that gets the emitter is the last one, at x
            // 0.8 and z -1.3.
            wheel = w;
        }
        rb->SetCenterOfMass({0, 0.1f, 0});
        vehicle = car->AddComponent<WheelVehicle>();
        sounds = car->AddComponent<CarSoundManager>();
        sounds->source = Ref<AudioSource>(car->AddComponent<AudioSource>());
        // One clip serves for starting, rolling and squeal, since these tests look only at the
        // squeal's mute flag and volume.
        sounds->starting = Ref<AudioClip>(clip.get());
        sounds->rolling = Ref<AudioClip>(clip.get());
        squealSource = s.CreateObject("Squeal", &car->transform())->AddComponent<AudioSource>();
        squealSource->SetClip(clip.get());
        squealSource->SetLoop(true);
        squealSource->SetMute(true);
        squealSource->SetVolume(0);
        squealSource->Play();
        sounds->driftSource = Ref<AudioSource>(squealSource);
        // As the car template wires it: the vehicle's sound field names the car's sound component.
        vehicle->carSoundManager = Ref<VehicleBehaviour::DriftSoundSink>(sounds, sounds);
        emitter = wheel->AddComponent<VehicleBehaviour::Trails::TrailEmitter>();
        // Three seconds. The emitter needs a wheel on the ground, so the tests must not begin
        // while the car still bounces.
        rt.RunFrames(150, kStep);  // settle on the springs
    }

    static constexpr double kStep = 0.02;
    std::unique_ptr<AudioClip> clip = AudioClip::Silent("loop", 1.0);
    Runtime rt;
    GameObject* car = nullptr;
    GameObject* wheel = nullptr;
    Rigidbody* rb = nullptr;
    WheelVehicle* vehicle = nullptr;
    CarSoundManager* sounds = nullptr;
    AudioSource* squealSource = nullptr;
    VehicleBehaviour::Trails::TrailEmitter* emitter = nullptr;
};

TEST_F(DriftSoundFromTrails, SkidMarksSwitchTheSqueal) {
    ASSERT_TRUE(wheel->GetComponent<WheelCollider>()->isGrounded());
    // Without a started engine the squeal would be unmuted but stay at volume zero.
    sounds->StartEngine();
    emitter->Enabled = true;  // the player car's drift state
    rt.Frame(kStep);
    EXPECT_TRUE(emitter->trailing);
    EXPECT_TRUE(sounds->isDrifting);
    EXPECT_TRUE(squealSource->mute()) << "not before the delay";
    rt.RunSeconds(0.2, kStep);
    EXPECT_FALSE(squealSource->mute());
    EXPECT_GT(squealSource->volume(), 0.0f);

    emitter->Enabled = false;
    // The emitter reads its flag on the frame, so the squeal stops one frame later and not in the
    // assignment.
    rt.Frame(kStep);
    EXPECT_FALSE(sounds->isDrifting);
    EXPECT_TRUE(squealSource->mute());
    EXPECT_EQ(squealSource->volume(), 0.0f);

    // A wheel that leaves the ground ends the mark and the squeal even while the drift is on.
    emitter->Enabled = true;
    rt.RunSeconds(0.3, kStep);
    ASSERT_FALSE(squealSource->mute());
    // A kinematic body is not pulled down by gravity, so the car stays at the height set next,
    // where its wheels reach down only to 5.35.
    rb->SetIsKinematic(true);
    car->transform().SetPosition({0, 6, 0});
    rt.RunFrames(3, kStep);
    ASSERT_FALSE(wheel->GetComponent<WheelCollider>()->isGrounded());
    EXPECT_FALSE(emitter->trailing);
    EXPECT_TRUE(squealSource->mute());
}

// The car-sound rig as a car template carries it, with the clips and curves of content/sounds/car.
constexpr const char* kSoundRig = R"({
  "kind": "template",
  "object": {
    "name": "Car",
    "components": [
      {"type": "WheelVehicle", "carSoundManager": {"object": "Car"}},
      {"type": "CarSoundManager",
       "starting": {"asset": "sounds/car/engine_start"},
       "rolling": {"asset": "sounds/car/engine_rolling"},
       "stopping": {"asset": "sounds/car/engine_stopping"},
       "fueling": [{"asset": "sounds/car/refuel_1"}, {"asset": "sounds/car/refuel_2"}],
       "outFuel": {"asset": "sounds/car/out_of_fuel"},
       "pitchLevel": [[0, 0.7, 0, 0.014], [65, 1.45, 0.01, 0.01], [200, 2.3, 0, 0]],
       "fakeGearLevel": [[0, 0, 0, 0.12], [2, 0.22, 0.12, 0], [2.15, 0.04, 0, 0.07], [5, 0.24, 0.07, 0],
                         [5.15, 0.08, 0, 0.04], [10, 0.28, 0.04, 0], [10.15, 0.12, 0, 0.015], [20, 0.3, 0.015, 0]],
       "maxFakeGearTime": 20,
       "source": {"object": "Car/Sounds/Engine"},
       "fuelSource": {"object": "Car/Sounds/Fuel"},
       "fuelSource2": {"object": "Car/Sounds/Fuel2"},
       "driftSource": {"object": "Car/Sounds/Drift"},
       "minVolume": -0.25, "pitchVolumeSpeed": 0.2}
    ],
    "children": [
      {"name": "Sounds", "children": [
        {"name": "Engine", "components": [{"type": "AudioSource", "playOnCreate": false, "volume": 0.7, "priority": 64}]},
        {"name": "Fuel", "components": [{"type": "AudioSource", "playOnCreate": false, "volume": 0.8}]},
        {"name": "Fuel2", "components": [{"type": "AudioSource", "playOnCreate": false, "volume": 0.8}]},
        {"name": "Drift", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/car/tire_squeal"},
                                          "loop": true, "playOnCreate": true, "mute": true, "volume": 0}]}
      ]}
    ]
  }
})";

TEST(CarSoundRig, TemplateRigPlaysTheEngineAndShiftsGears) {
    Runtime rt;
    RegisterAudioTypes();
    RegisterPhysicsTypes();
    RegisterCameraTypes();
    RegisterCarSoundTypes();
    // The template names its components by type, so the types have to be registered before the
    // JSON is read.
    TypeRegistry::Register<WheelVehicle>();
    Resources::SetRoot(BRIM_CONTENT_DIR);
    rt.clock().fixedDeltaTime = 1000;  // no physics steps: the test writes the speed
    InstallGameRuntime(rt);
    auto tpl = SceneFile::ReadTemplate(nlohmann::json::parse(kSoundRig), "sound rig");
    GameObject* car = Instantiate(*tpl->root());
    auto* sounds = car->GetComponent<CarSoundManager>();
    auto* vehicle = car->GetComponent<WheelVehicle>();
    ASSERT_TRUE(sounds && vehicle);
    EXPECT_EQ(vehicle->carSoundManager.get(), static_cast<VehicleBehaviour::DriftSoundSink*>(sounds));
    AudioSource* engine = sounds->source.get();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(sounds->driftSource);
    rt.Frame(kDt);
    EXPECT_TRUE(sounds->driftSource->isPlaying()) << "the squeal loop runs muted from the start";
    EXPECT_TRUE(sounds->driftSource->mute());

    sounds->StartEngine();
    EXPECT_EQ(engine->clip(), sounds->starting.get());
    // At speed 0 the rig's curve gives pitch 0.7. A start clip of at most 2.0 s, the limit in the
    // clip tests, then takes up to about 2.9 s.
    rt.RunSeconds(3.0, kDt);
    EXPECT_EQ(engine->clip(), sounds->rolling.get());
    EXPECT_TRUE(engine->isPlaying());

    // Cruising at 62: the pitch rises over the first seconds above 45 and drops at the first shift.
    vehicle->SetSpeed(62);
    float highest = 0;
    bool shifted = false;
    // Four seconds cover just the first shift. The fake gear curve climbs to 0.22 at 2 s and falls
    // to 0.04 at 2.15 s, a drop of 0.18 that clears the 0.1 threshold; its next peak comes at 5 s.
    for (int i = 0; i < 4 * 60; ++i) {
        rt.Frame(kDt);
        float p = engine->pitch();
        highest = std::max(highest, p);
        shifted = shifted || p < highest - 0.1f;
    }
    EXPECT_TRUE(shifted);
    EXPECT_GT(highest, 1.4f);
    EXPECT_LT(highest, 3.0f) << "within what a source can play";

    sounds->PlayFuelCollect();
    EXPECT_TRUE(sounds->fuelSource->isPlaying());
}

}  // namespace
