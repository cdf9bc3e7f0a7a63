// The sound device on OpenAL Soft's loopback device (no sound card needed): what the mixer really
// plays, measured from the rendered samples.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "game/sound/SoundTypes.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/VehicleTypes.h"
#include "game/vehicle/WheelVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kRate = AudioDevice::kLoopbackRate;

// A clip of exactly `cycles` sine periods in one second, so it loops without a click.
std::unique_ptr<AudioClip> Tone(int cycles, int rate = 22050) {
    std::vector<float> s(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.5f * std::sin(2.0f * kPi * static_cast<float>(cycles) * static_cast<float>(i) /
                               static_cast<float>(rate));
    return AudioClip::Create("tone", std::move(s), rate);
}

class SoundDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAudioTypes();
        device = &AudioDevice::Open(rt, true);
        ASSERT_TRUE(device->live()) << "OpenAL Soft's loopback device";
        ASSERT_EQ(Audio::Backend().name(), "openal");
    }
    // Left channel of `seconds` of output.
    std::vector<float> Listen(double seconds) {
        int frames = static_cast<int>(seconds * kRate);
        std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
        device->Render(stereo.data(), frames);
        std::vector<float> left(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            left[static_cast<std::size_t>(i)] = stereo[static_cast<std::size_t>(i) * 2];
        return left;
    }
    static float Peak(const std::vector<float>& s) {
        float p = 0;
        for (float v : s)
            p = std::max(p, std::abs(v));
        return p;
    }
    // Frequency from the rising zero crossings.
    static double Frequency(const std::vector<float>& s) {
        int rising = 0;
        for (std::size_t i = 1; i < s.size(); ++i)
            rising += s[i - 1] < 0 && s[i] >= 0;
        return rising / (static_cast<double>(s.size()) / kRate);
    }

    Runtime rt;
    AudioDevice* device = nullptr;
};

TEST_F(SoundDevice, SilenceWhenNothingPlays) {
    AudioSource* src = rt.ActiveScene().CreateObject("Source")->AddComponent<AudioSource>();
    auto tone = Tone(440);
    src->SetClip(tone.get());
    rt.Frame(kDt);
    EXPECT_EQ(Peak(Listen(0.1)), 0.0f);
    src->Play();
    rt.Frame(kDt);
    std::vector<float> s = Listen(0.2);
    EXPECT_GT(Peak(s), 0.2f);
    EXPECT_NEAR(Frequency(s), 440, 12);
    src->Stop();
    rt.Frame(kDt);
    EXPECT_EQ(Peak(Listen(0.1)), 0.0f);
}

TEST_F(SoundDevice, SilenceWhileTheListenerIsPausedAndSoundAgainAfter) {
    AudioSource* src = rt.ActiveScene().CreateObject("Source")->AddComponent<AudioSource>();
    auto tone = Tone(300);
    src->SetClip(tone.get());
    src->SetLoop(true);
    src->Play();
    rt.Frame(kDt);
    EXPECT_GT(Peak(Listen(0.1)), 0.2f);
    AudioListener::SetPause(true);
    rt.Frame(kDt);
    EXPECT_LT(Peak(Listen(0.1)), 1e-3f);
    AudioListener::SetPause(false);
    rt.Frame(kDt);
    EXPECT_GT(Peak(Listen(0.1)), 0.2f);
    // Volume, mute and the master volume reach the device too.
    src->SetMute(true);
    rt.Frame(kDt);
    Listen(0.03);  // OpenAL ramps gain changes over a few milliseconds, so they never click
    EXPECT_LT(Peak(Listen(0.1)), 1e-3f);
}

TEST_F(SoundDevice, TheEngineLoopsPitchRisesWithTheCarsSpeed) {
    RegisterCarSoundTypes();
    rt.clock().fixedDeltaTime = 1000;  // no physics steps: the test sets the speed
    GameObject* car = rt.ActiveScene().CreateObject("Car");
    auto* vehicle = car->AddComponent<VehicleBehaviour::WheelVehicle>();
    auto* engineSource = car->AddComponent<AudioSource>();
    auto* drift = rt.ActiveScene().CreateObject("Squeal", &car->transform())->AddComponent<AudioSource>();
    auto* sounds = car->AddComponent<VehicleBehaviour::CarSoundManager>();
    auto starting = AudioClip::Silent("starting", 0.2), rolling = Tone(200);
    sounds->starting = Ref<AudioClip>(starting.get());
    sounds->rolling = Ref<AudioClip>(rolling.get());
    sounds->source = Ref<AudioSource>(engineSource);
    sounds->driftSource = Ref<AudioSource>(drift);
    sounds->pitchLevel = AnimationCurve::Linear(0, 0.5f, 100, 2.5f);
    sounds->fakeGearLevel = AnimationCurve::Linear(0, 0, 10, 0);
    vehicle->SetSpeed(10);
    rt.Frame(kDt);
    sounds->StartEngine();
    rt.RunSeconds(1.0, kDt);
    ASSERT_EQ(engineSource->clip(), rolling.get());
    double slow = Frequency(Listen(0.25));
    vehicle->SetSpeed(80);
    rt.RunSeconds(3.0, kDt);  // the pitch eases towards its new level
    double fast = Frequency(Listen(0.25));
    EXPECT_NEAR(slow, 200 * 0.7, 200 * 0.7 * 0.15) << "pitch about 0.7 at speed 10";
    EXPECT_GT(fast, slow * 2.2) << slow << " Hz at speed 10, " << fast << " Hz at speed 80";
    EXPECT_NEAR(fast, 200 * engineSource->EffectivePitch(), 200 * engineSource->EffectivePitch() * 0.05);
}

TEST(SoundDeviceFallback, WithoutASoundCardTheGamePlaysSilently) {
    Runtime rt;
    LogCapture log;
    AudioDevice& d = AudioDevice::Open(rt);
    if (d.live()) {
        EXPECT_EQ(Audio::Backend().name(), "openal") << "a sound card is there: " << d.deviceName();
    } else {
        EXPECT_EQ(Audio::Backend().name(), "silent");
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
    EXPECT_EQ(&AudioDevice::Open(rt), &d) << "opened once per runtime";
}

}  // namespace
