// The sound device on OpenAL Soft's loopback device (no sound card needed): what the mixer really
// plays, measured from the rendered samples.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioModule.h"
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

// Plays sources through the sound device and judges the result by the level and frequency of the
// samples it renders. The fixture opens the loopback device for its runtime, and Listen pulls
// output from it for Peak and Frequency to measure. Tests run at least one frame between changing
// a source and listening, so that the change reaches the device first. The last test stands apart
// and opens the default device, whether or not the machine has a sound card.
constexpr double kDt = 1.0 / 60.0;
constexpr int kRate = AudioDevice::kLoopbackRate;

// A clip of exactly `cycles` sine periods in one second, so it loops without a click.
std::unique_ptr<AudioClip> Tone(int cycles, int rate = 22050) {
    // One second of samples at half of full scale, which is why the tests take a peak above 0.2 as
    // clearly audible.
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
        // The flag asks for the loopback device. The fixture only keeps a pointer, since the
        // device is opened once per runtime. A failed assertion in SetUp keeps the test body from
        // running.
        device = &AudioDevice::Open(rt, true);
        ASSERT_TRUE(device->live()) << "OpenAL Soft's loopback device";
        ASSERT_EQ(Audio::Backend().name(), "openal");
    }
    // Left channel of `seconds` of output.
    std::vector<float> Listen(double seconds) {
        int frames = static_cast<int>(seconds * kRate);
        // The output is interleaved stereo, so n frames need 2n floats and the left channel sits
        // at the even indices.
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
    // Looping keeps the tone going over all the stretches listened to, so silence can only come
    // from the pause or the mute.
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
    // These clips are owned by the test, which keeps them alive while the sound manager and its
    // sources use them.
    auto starting = AudioClip::Silent("starting", 0.2), rolling = Tone(200);
    sounds->starting = Ref<AudioClip>(starting.get());
    sounds->rolling = Ref<AudioClip>(rolling.get());
    sounds->source = Ref<AudioSource>(engineSource);
    sounds->driftSource = Ref<AudioSource>(drift);
    // The pitch is 0.5 + 0.02 * speed, which gives 0.7 at speed 10 and 2.1 at speed 80.
    sounds->pitchLevel = AnimationCurve::Linear(0, 0.5f, 100, 2.5f);
    // Flat at zero, so that the expected pitch follows from the speed curve alone.
    sounds->fakeGearLevel = AnimationCurve::Linear(0, 0, 10, 0);
    vehicle->SetSpeed(10);
    rt.Frame(kDt);
    sounds->StartEngine();
    // One second is enough for the 0.2 s starting clip to end and the rolling loop to take over,
    // which the assertion on the source's clip confirms.
    rt.RunSeconds(1.0, kDt);
    ASSERT_EQ(engineSource->clip(), rolling.get());
    double slow = Frequency(Listen(0.25));
    vehicle->SetSpeed(80);
    rt.RunSeconds(3.0, kDt);  // the pitch eases towards its new level
    double fast = Frequency(Listen(0.25));
    EXPECT_NEAR(slow, 200 * 0.7, 200 * 0.7 * 0.15) << "pitch about 0.7 at speed 10";
    // The curve's full ratio is 2.1 / 0.7 = 3; asking for 2.2 leaves room for easing that has not
    // quite finished.
    EXPECT_GT(fast, slow * 2.2) << slow << " Hz at speed 10, " << fast << " Hz at speed 80";
    // Compares what is heard with the source's own effective pitch, so this holds wherever the
    // easing has got to.
    EXPECT_NEAR(fast, 200 * engineSource->EffectivePitch(), 200 * engineSource->EffectivePitch() * 0.05);
}

// A busy moment of play: the music, the engine loop, a tire squeal, the siren and a burst of pickups and
// crashes all at once, each at full volume. What reaches the device stays inside full scale with no
// constant offset, and a lone voice afterwards gets its full level back.
TEST_F(SoundDevice, ABusyMixNeverClipsAndCarriesNoOffset) {
    Resources::SetRoot(BRIM_CONTENT_DIR);
    const char* loops[] = {"sounds/music/theme", "sounds/car/engine_rolling", "sounds/car/tire_squeal",
                           "sounds/fx/siren"};
    const char* shots[] = {"sounds/fx/coin_1",    "sounds/fx/coin_2",        "sounds/fx/car_crash",
                           "sounds/fx/explosion", "sounds/fx/car_collide_1", "sounds/car/boost",
                           "sounds/fx/win",       "sounds/fx/water_splash"};
    std::vector<AudioSource*> sources;
    float peaks = 0;
    for (const char* path : loops) {
        auto* clip = Resources::Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr) << path;
        AudioSource* src = rt.ActiveScene().CreateObject(path)->AddComponent<AudioSource>();
        src->SetClip(clip);
        src->SetLoop(true);
        src->Play();
        sources.push_back(src);
        peaks += clip->peak();
    }
    AudioSource* fx = rt.ActiveScene().CreateObject("Effects")->AddComponent<AudioSource>();
    for (const char* path : shots) {
        auto* clip = Resources::Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr) << path;
        fx->PlayOneShot(clip, 1.0f);
        peaks += clip->peak();
    }
    ASSERT_GT(peaks, 3.0f) << "the voices' peaks add up far past full scale";
    rt.Frame(kDt);
    auto& bus = RequireModule<AudioModule>().bus;
    EXPECT_LT(bus.gain(), 0.35f);
    double sum = 0;
    float peak = 0;
    std::size_t n = 0;
    for (int f = 0; f < 60; ++f) {  // a second of play, frame by frame as the game renders it
        std::vector<float> s = Listen(kDt);
        peak = std::max(peak, Peak(s));
        for (float v : s)
            sum += v;
        n += s.size();
        rt.Frame(kDt);
    }
    EXPECT_GT(peak, 0.2f) << "still loud";
    EXPECT_LE(peak, 1.0f) << "the sum clipped";
    EXPECT_LT(std::abs(sum / static_cast<double>(n)), 0.01) << "a constant offset in the mix";

    for (std::size_t i = 1; i < sources.size(); ++i)
        sources[i]->Stop();
    fx->Stop();
    rt.RunSeconds(2.0, kDt);
    EXPECT_NEAR(bus.gain(), std::min(1.0f, MixBus::kCeiling / sources[0]->clip()->peak()), 0.02f)
        << "the lone music loop comes back to its own level";
}

// The bus on its own: a quiet mix is untouched; a loud one is turned down in the same step, and the
// gain comes back over the release time rather than in one jump.
TEST(MixBus, TurnsDownAtOnceAndComesBackSmoothly) {
    std::vector<float> ones(100, 0.8f);
    auto clip = AudioClip::Create("loud", ones, 22050);
    std::vector<AudioVoice> voices(1);
    voices[0].clip = clip.get();
    voices[0].volume = 1;
    MixBus bus;
    bus.Process(voices, kDt);
    EXPECT_FLOAT_EQ(voices[0].volume, 1.0f) << "one voice at 0.8 has headroom";

    std::vector<AudioVoice> busy(5, voices[0]);  // 4.0 at the peaks
    bus.Process(busy, kDt);
    EXPECT_NEAR(bus.gain(), MixBus::kCeiling / 4.0f, 1e-5);
    float sum = 0;
    for (const AudioVoice& v : busy)
        sum += v.volume * clip->peak();
    EXPECT_LE(sum, MixBus::kCeiling + 1e-5f);

    voices[0].volume = 1;
    bus.Process(voices, kDt);
    EXPECT_LT(bus.gain(), 0.5f) << "no jump back up in one frame";
    EXPECT_FLOAT_EQ(voices[0].volume, bus.gain());
    for (int i = 0; i < 180; ++i) {  // three seconds, well past the release
        voices[0].volume = 1;
        bus.Process(voices, kDt);
    }
    EXPECT_FLOAT_EQ(bus.gain(), 1.0f);
    EXPECT_FLOAT_EQ(voices[0].volume, 1.0f);
}

TEST(SoundDeviceFallback, WithoutASoundCardTheGamePlaysSilently) {
    Runtime rt;
    LogCapture log;
    AudioDevice& d = AudioDevice::Open(rt);
    // Either outcome is right, depending on the machine. Without a card the silent backend must be
    // in place, with exactly one warning logged.
    if (d.live()) {
        EXPECT_EQ(Audio::Backend().name(), "openal") << "a sound card is there: " << d.deviceName();
    } else {
        EXPECT_EQ(Audio::Backend().name(), "silent");
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
    EXPECT_EQ(&AudioDevice::Open(rt), &d) << "opened once per runtime";
}

}  // namespace
