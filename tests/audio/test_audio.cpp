// The audio model: playing time against clip length and pitch, overlapping one-shots, the mixer's
// pitch, the listener's pause and volume, voice priority, and each runtime starting clean.
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Drives the audio model frame by frame and checks source state, play positions and the list of
// voices the backend received in the last frame. The fixture installs audio in a fresh Runtime and
// hands over a backend it can still look into; a test then makes sources, starts them and advances
// the runtime by fixed steps of a sixtieth of a second. Expected frame counts are therefore
// seconds of playing time times 60. The tests at the end do without the fixture, because they need
// their own runtimes or none at all.
constexpr double kDt = 1.0 / 60;

struct AudioFixture : ::testing::Test {
    Runtime rt;
    // Declared after rt, so it is destroyed before the runtime is.
    std::unique_ptr<AudioClip> oneSecond = AudioClip::Silent("one", 1.0, 22050);
    // Not owned: Audio takes the backend in SetUp, and this pointer is valid only as long as that
    // backend stays installed.
    SilentBackend* backend = nullptr;

    void SetUp() override {
        RegisterAudioTypes();
        InstallAudio(rt);
        auto b = std::make_unique<SilentBackend>();
        // The raw pointer has to be taken before the move, which leaves b empty.
        backend = b.get();
        Audio::SetBackend(std::move(b));
    }
    AudioSource* MakeSource(const AudioClip* clip = nullptr, bool playOnCreate = false) {
        GameObject* o = CreateObject("Source");
        auto* s = o->AddComponent<AudioSource>();
        // Play on create is on unless switched off, as PlayOnCreateStartsWhenTheObjectComesAlive
        // relies on. Setting it before the clip leaves the start to each test's own Play call.
        s->SetPlayOnCreate(playOnCreate);
        s->SetClip(clip);
        return s;
    }
    // Frames until the source stops (at most limit).
    int FramesUntilStopped(AudioSource* s, int limit = 100000) {
        int n = 0;
        // The state is checked before each frame, so a source that is already stopped gives 0. A
        // source that does not end returns the limit, which fails the comparison instead of
        // hanging the test.
        while (s->isPlaying() && n < limit) {
            rt.Frame(kDt);
            ++n;
        }
        return n;
    }
};

// Playing time is clip length over pitch (times the mixer's pitch), in real frame time.
TEST_F(AudioFixture, PlayingTimeFollowsLengthAndPitch) {
    // The expected frames are length / (|pitch| * mixerPitch) * 60, rounded up to a whole frame.
    // For example 0.3 s at pitch 1.5 lasts 0.2 s, which is 12 frames, and 0.01 s is 0.6 of a frame
    // and counts as 1. A negative pitch takes as long as the positive one.
    struct Case {
        double length;
        float pitch;
        float mixerPitch;
        int frames;
    } cases[] = {
        {1.0, 1.0f, 1.0f, 60},  {1.0, 2.0f, 1.0f, 30},  {1.0, 0.5f, 1.0f, 120},
        {0.25, 1.0f, 1.0f, 15}, {1.0, 1.0f, 0.5f, 120}, {1.0, 2.0f, 0.5f, 60},
        {1.0, -1.0f, 1.0f, 60}, {0.01, 1.0f, 1.0f, 1},  {0.3, 1.5f, 1.0f, 12},
    };
    AudioMixer mixer;
    // SetFloat returns false for a parameter that was not exposed, so this must come before the
    // loop.
    mixer.ExposeParameter("pitch", 1);
    for (const Case& c : cases) {
        auto clip = AudioClip::Silent("c", c.length, 44100);
        AudioSource* s = MakeSource(clip.get());
        s->SetPitch(c.pitch);
        s->SetMixer(&mixer);
        ASSERT_TRUE(mixer.SetFloat("pitch", c.mixerPitch));
        s->Play();
        EXPECT_EQ(FramesUntilStopped(s), c.frames)
            << "length " << c.length << " pitch " << c.pitch << " mixer " << c.mixerPitch;
        EXPECT_FALSE(s->isPlaying());
        Destroy(s->gameObject());
        rt.Frame(kDt);
    }
}

// A play started inside a frame counts from that frame on: a one-second clip started at frame N
// is heard through frame N+60 and has ended after it.
TEST_F(AudioFixture, PlayFromBehaviourCountsFromItsFrame) {
    struct Player : Behaviour {
        AudioSource* source = nullptr;
        int framesToPlay = 3;
        void OnFrame() override {
            // The counter reaches 0 on the third frame and goes negative afterwards, so Play is
            // called once.
            if (--framesToPlay == 0)
                source->Play();
        }
    };
    AudioSource* s = MakeSource(oneSecond.get());
    auto* p = s->gameObject()->AddComponent<Player>();
    p->source = s;
    rt.RunFrames(3, kDt);
    ASSERT_TRUE(s->isPlaying());
    // Play happened during frame 3, and that frame adds nothing to the position. After 59 more the
    // source stands at 59/60 s, and the next frame uses up the last sixtieth and ends it.
    rt.RunFrames(59, kDt);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 59.0 / 60, 1e-4);
    rt.Frame(kDt);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, LoopingSourceKeepsPlayingAndWraps) {
    AudioSource* s = MakeSource(oneSecond.get());
    s->SetLoop(true);
    s->Play();
    // 150 frames are 2.5 s, so the one-second clip wraps twice and stands at 0.5 s.
    rt.RunFrames(150, kDt);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5, 1e-3);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    // Stop also rewinds, unlike Pause, which keeps the position.
    EXPECT_EQ(s->time(), 0.0f);
}

TEST_F(AudioFixture, OneShotsOverlapAndEachEndsOnItsOwn) {
    auto shortClip = AudioClip::Silent("short", 0.5);
    // No main clip is set, so what isPlaying reports here comes from the one-shots alone.
    AudioSource* s = MakeSource();
    s->PlayOneShot(oneSecond.get());
    s->PlayOneShot(oneSecond.get());
    s->PlayOneShot(shortClip.get(), 0.5f);
    rt.Frame(kDt);
    EXPECT_EQ(s->activeOneShots(), 3);
    EXPECT_EQ(backend->lastVoices.size(), 3u);
    EXPECT_EQ(backend->voicesStarted, 3u);
    EXPECT_TRUE(s->isPlaying());
    // This makes 31 frames in all, one past the 30 that the half-second clip lasts. The next 30
    // make 61, one past the end of the two one-second clips.
    rt.RunFrames(30, kDt);
    EXPECT_EQ(s->activeOneShots(), 2);
    rt.RunFrames(30, kDt);
    EXPECT_EQ(s->activeOneShots(), 0);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(backend->lastVoices.empty());
}

TEST_F(AudioFixture, OneShotDoesNotDisturbTheMainVoiceButStopEndsBoth) {
    AudioSource* s = MakeSource(oneSecond.get());
    s->SetLoop(true);
    s->Play();
    rt.RunFrames(30, kDt);
    s->PlayOneShot(oneSecond.get());
    rt.RunFrames(10, kDt);
    // 30 + 10 frames give 40/60 s: starting the one-shot neither restarted nor shifted the looping
    // voice.
    EXPECT_NEAR(s->time(), 40.0 / 60, 1e-4);
    EXPECT_EQ(backend->lastVoices.size(), 2u);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->activeOneShots(), 0);
}

// Sound runs in real time: a time scale of 0 does not hold it; only the mixer's pitch (which the
// game sets from the time scale) and the listener's pause do.
TEST_F(AudioFixture, TimeScaleReachesAudioOnlyThroughTheMixer) {
    AudioSource* s = MakeSource(oneSecond.get());
    Time::SetTimeScale(0);
    s->Play();
    EXPECT_EQ(FramesUntilStopped(s), 60);

    AudioMixer mixer;
    mixer.ExposeParameter("pitch", 1);
    s->SetMixer(&mixer);
    Time::SetTimeScale(0.1f);
    mixer.SetFloat("pitch", Time::TimeScale());
    s->Play();
    // At pitch 0.1 the one-second clip takes 10 s, or 600 frames. Play on the finished source
    // starts again from the beginning, otherwise the count would be lower.
    EXPECT_EQ(FramesUntilStopped(s), 600);
    Time::SetTimeScale(1);
}

TEST_F(AudioFixture, ListenerPauseHoldsSourcesExceptThoseIgnoringIt) {
    AudioSource* held = MakeSource(oneSecond.get());
    AudioSource* free = MakeSource(oneSecond.get());
    free->SetIgnoreListenerPause(true);
    held->Play();
    free->Play();
    rt.RunFrames(30, kDt);
    AudioListener::SetPause(true);
    rt.RunFrames(60, kDt);
    // A source held by the listener still reports that it is playing, whereas one paused through
    // its own Pause does not.
    EXPECT_TRUE(held->isPlaying());
    EXPECT_NEAR(held->time(), 0.5, 1e-4);
    // The free source had 30 frames left when the pause began and used them up during the 60 that
    // followed.
    EXPECT_FALSE(free->isPlaying());
    AudioListener::SetPause(false);
    EXPECT_EQ(FramesUntilStopped(held), 30);
}

TEST_F(AudioFixture, VolumeCombinesSourceMixerAndListener) {
    AudioSource* s = MakeSource(oneSecond.get());
    AudioMixer mixer;
    mixer.ExposeParameter("volume", 0.5f);
    s->SetMixer(&mixer);
    s->SetVolume(0.8f);
    AudioListener::SetVolume(0.5f);
    s->Play();
    rt.Frame(kDt);
    ASSERT_EQ(backend->lastVoices.size(), 1u);
    // The three factors multiply: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(backend->lastVoices[0].volume, 0.2f);
    s->SetMute(true);
    rt.Frame(kDt);
    // A muted source stays in the backend's voice list with volume 0; it is not dropped from it.
    EXPECT_FLOAT_EQ(backend->lastVoices[0].volume, 0.0f);
    EXPECT_TRUE(s->isPlaying());  // muted sources keep time
    // Volumes are clamped to 0..1, for sources and for the listener: 7 becomes 1 and -3 becomes 0.
    s->SetVolume(7);
    EXPECT_EQ(s->volume(), 1.0f);
    AudioListener::SetVolume(-3);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
}

TEST_F(AudioFixture, VoiceLimitDropsTheLowestPriorityFirst) {
    AudioSource* low = MakeSource(oneSecond.get());
    low->SetPriority(200);
    AudioSource* high = MakeSource(oneSecond.get());
    // A smaller number means a more important voice, so 0 wins over 200 even though the other
    // source starts first.
    high->SetPriority(0);
    Audio::SetMaxVoices(1);
    low->Play();
    high->Play();
    rt.Frame(kDt);
    ASSERT_EQ(backend->lastVoices.size(), 1u);
    EXPECT_EQ(backend->lastVoices[0].source, high);
    // The count includes voices that lost their place in the backend, so it can exceed the voice
    // limit.
    EXPECT_EQ(Audio::PlayingVoices(), 2);
    // The unheard voice still keeps time and ends on schedule.
    rt.RunFrames(59, kDt);
    EXPECT_FALSE(low->isPlaying());
}

TEST_F(AudioFixture, DisabledSourcesDoNotPlayAndDisablingStops) {
    AudioSource* s = MakeSource(oneSecond.get());
    s->Play();
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // Captures from here on, after the source was disabled, so the warning found below comes from
    // the Play call.
    LogCapture log;
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "disabled audio source"));
    s->SetEnabled(true);
    // The component is enabled again but its object is inactive, which is enough to refuse a
    // one-shot as well.
    s->gameObject()->SetActive(false);
    s->PlayOneShot(oneSecond.get());
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, PlayOnCreateStartsWhenTheObjectComesAlive) {
    GameObject* o = CreateObject("Auto");
    // The object is inactive before the component is added, so the clip can be set before play on
    // create takes effect. MakeSource would not do here, as it turns that setting off.
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->SetClip(oneSecond.get());
    EXPECT_FALSE(s->isPlaying());
    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioFixture, ChangingTheClipStopsAndMissingClipsEndVoices) {
    auto other = AudioClip::Silent("other", 2.0);
    AudioSource* s = MakeSource(oneSecond.get());
    s->Play();
    s->PlayOneShot(oneSecond.get());
    // Changing the clip stops the main voice only, because a one-shot plays the clip it was
    // started with.
    s->SetClip(other.get());
    rt.Frame(kDt);
    ASSERT_EQ(backend->lastVoices.size(), 1u);  // the main voice stopped, the one-shot plays on
    EXPECT_TRUE(backend->lastVoices[0].oneShot);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    // The source does not keep its clip alive. The next frame finds the clip gone and ends the
    // voice.
    other.reset();  // the clip asset goes away under a playing voice
    rt.Frame(kDt);
    EXPECT_FALSE(s->isPlaying());
    s->PlayOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioFixture, PauseKeepsThePosition) {
    AudioSource* s = MakeSource(oneSecond.get());
    s->Play();
    rt.RunFrames(15, kDt);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    rt.RunFrames(100, kDt);
    EXPECT_NEAR(s->time(), 0.25, 1e-4);
    s->UnPause();
    // 15 of the 60 frames were played before the pause, and the 100 paused frames count for
    // nothing, so 45 remain.
    EXPECT_EQ(FramesUntilStopped(s), 45);
}

TEST(Audio, EachRuntimeStartsClean) {
    {
        // The inner scope ends this runtime before the next one is made. Volume, pause and voice
        // limit are all moved off their defaults, so that a value carried over would show below.
        Runtime rt;
        InstallAudio(rt);
        AudioListener::SetVolume(0.25f);
        AudioListener::SetPause(true);
        Audio::SetMaxVoices(3);
    }
    Runtime rt;
    InstallAudio(rt);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    EXPECT_EQ(Audio::MaxVoices(), 32);
    EXPECT_EQ(Audio::Backend().name(), "silent");
}

TEST(Audio, MixerParametersAreOnlyThoseExposed) {
    AudioMixer mixer;
    mixer.ExposeParameter("pitch", 1);
    float v = -1;
    EXPECT_FALSE(mixer.SetFloat("Pitch", 2));
    EXPECT_FALSE(mixer.GetFloat("volume", v));
    // A failed GetFloat leaves the output argument as it was.
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(mixer.SetFloat("pitch", 0.1f));
    EXPECT_TRUE(mixer.GetFloat("pitch", v));
    EXPECT_FLOAT_EQ(v, 0.1f);
    EXPECT_FLOAT_EQ(mixer.PitchMultiplier(), 0.1f);
    // A mixer without an exposed volume leaves the volume unchanged, with a factor of 1.
    EXPECT_FLOAT_EQ(mixer.VolumeMultiplier(), 1.0f);
}

// The master mixer and every sound of content/ load; sources in content name their clip and mixer.
TEST(Audio, ContentMixerAndSourcesLoad) {
    Runtime rt;
    InstallAudio(rt);
    RegisterAudioTypes();
    Resources::SetRoot(BRIM_CONTENT_DIR);
    auto* mixer = Resources::Load<AudioMixer>("audio/MasterMixer");
    ASSERT_NE(mixer, nullptr);
    float pitch = 0;
    EXPECT_TRUE(mixer->GetFloat("pitch", pitch));
    EXPECT_EQ(pitch, 1.0f);
    for (const std::string& path : Resources::ListFolder("sounds")) {
        SCOPED_TRACE(path);
        auto* clip = Resources::Load<AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->length(), 0.01f);
        // The loudest sample must lie above 0.05 and at most at 1, so both a practically silent
        // clip and one beyond full scale fail.
        float peak = 0;
        for (float x : clip->data())
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.05f) << "audible";
        EXPECT_LE(peak, 1.0f);
    }
}

}  // namespace
