// Sound recipes: note names, rendered length and level, determinism, and clear messages for bad
// recipes (with the file and the field named).
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;
using nlohmann::json;

namespace {

// Checks how note names turn into frequencies and how JSON sound recipes turn into clips. Most
// tests parse a recipe, pass it to SynthesizeSound with a file name and inspect the samples at
// indices worked out from the sample rate. Bad recipes must throw a ContentError that carries that
// file name. The last test goes through Resources instead, where the same error becomes a log
// entry and a null result.
TEST(SoundSynth, NoteNames) {
    // A frequency of 0 marks a name that is refused, such as one without an octave or with a
    // two-digit one. Each octave doubles the frequency, so A-1 lies five octaves below A4: 440 /
    // 32 = 13.75. A lower-case letter is accepted.
    struct Case {
        const char* note;
        double hz;
    } cases[] = {{"A4", 440.0},     {"A5", 880.0},    {"C4", 261.6256}, {"C#5", 554.3653},
                 {"Eb3", 155.5635}, {"b3", 246.9417}, {"H4", 0.0},      {"A", 0.0},
                 {"A44", 0.0},      {"C#", 0.0},      {"", 0.0},        {"A-1", 13.75}};
    for (const Case& c : cases)
        EXPECT_NEAR(NoteFrequency(c.note), c.hz, 1e-3) << c.note;
}

TEST(SoundSynth, LengthLevelAndPitchOfARenderedTone) {
    // The interval is the gap between the end of one repeat and the start of the next, so the tone
    // sounds at 0, 0.3 and 0.6 s and ends at 0.8 s. The second layer has gain 0 and adds only
    // length: 1.0 + 0.5 s, and 1.75 s with the tail.
    json r = json::parse(R"({"kind": "sound", "sampleRate": 8000, "gain": 0.5, "tail": 0.25, "layers": [
        {"wave": "sine", "freq": 100, "duration": 0.2, "repeat": 3, "interval": 0.1, "attack": 0, "release": 0},
        {"wave": "square", "note": "A4", "start": 1.0, "duration": 0.5, "attack": 0, "release": 0, "gain": 0}]})");
    auto clip = SynthesizeSound(r, "t.json");
    // Longest layer ends at 1.5 s, plus the tail.
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_NEAR(clip->length(), 1.75, 1e-6);
    EXPECT_EQ(clip->name(), "t");
    const auto& d = clip->data();
    float peak = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < 1600; ++i) {  // the first 0.2 s: one repeat of the tone
        peak = std::max(peak, std::abs(d[i]));
        if (i > 0 && d[i - 1] < 0 && d[i] >= 0)
            ++crossings;
    }
    // A full-scale sine times the recipe's gain of 0.5.
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    // The tolerance of 1 covers a crossing that falls on either end of the stretch.
    EXPECT_NEAR(crossings, 20, 1);  // 100 Hz over 0.2 s
    // The gap between repeats (0.2..0.3 s) is silent; the second repeat starts at 0.3 s.
    for (std::size_t i = 1610; i < 2390; ++i)
        ASSERT_EQ(d[i], 0.0f) << i;
    // Samples 2400 to 3999 at 8000 per second are 0.3 to 0.5 s, the whole second repeat.
    float second = 0;
    for (std::size_t i = 2400; i < 4000; ++i)
        second = std::max(second, std::abs(d[i]));
    EXPECT_NEAR(second, 0.5f, 0.01f);
}

TEST(SoundSynth, EnvelopeShapesTheLevel) {
    // A square wave has a constant absolute value, so each sample's magnitude reads the envelope
    // directly. The release lies inside the duration, from 0.8 to 1.0 s.
    json r = json::parse(R"({"kind": "sound", "sampleRate": 10000, "layers": [
        {"wave": "square", "freq": 50, "duration": 1.0, "attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.2}]})");
    auto clip = SynthesizeSound(r, "env.json");
    const auto& d = clip->data();
    // At 10000 samples per second index 500 is 0.05 s. Index 1500 is 0.15 s, midway from 1 to 0.5,
    // and 9000 is 0.9 s, midway from 0.5 to 0.
    EXPECT_NEAR(std::abs(d[500]), 0.5f, 0.01f);    // half way up the attack
    EXPECT_NEAR(std::abs(d[1500]), 0.75f, 0.01f);  // half way down the decay
    EXPECT_NEAR(std::abs(d[5000]), 0.5f, 0.01f);   // sustain
    EXPECT_NEAR(std::abs(d[9000]), 0.25f, 0.01f);  // half way through the release
}

TEST(SoundSynth, RenderingIsDeterministic) {
    json r = json::parse(R"({"kind": "sound", "layers": [
        {"wave": "noise", "duration": 0.3, "cutoff": 2000, "cutoffEnd": 300, "seed": 4},
        {"wave": "saw", "freq": 300, "freqEnd": 90, "duration": 0.3, "vibratoRate": 6, "vibratoDepth": 0.05}]})");
    auto a = SynthesizeSound(r, "a.json");
    auto b = SynthesizeSound(r, "a.json");
    EXPECT_EQ(a->data(), b->data());
    // Changing the seed of the noise layer alone must change the mix, which shows that the seed is
    // really used.
    r["layers"][0]["seed"] = 5;
    auto c = SynthesizeSound(r, "a.json");
    EXPECT_NE(a->data(), c->data());
}

// A recipe is rendered once per process: every runtime's clip of it shares the same samples, each clip
// with the name it was loaded under; another recipe text gets samples of its own, and a clip given
// new samples leaves the shared ones alone.
TEST(SoundSynth, EachRecipeIsRenderedOncePerProcessAndShared) {
    json r = json::parse(R"({"kind": "sound", "layers": [{"wave": "noise", "duration": 0.2, "seed": 77}]})");
    std::shared_ptr<const std::vector<float>> first;
    {
        Runtime rt;
        auto a = SynthesizeSound(r, "sounds/one.json");
        first = a->sharedData();
    }
    Runtime rt;
    auto b = SynthesizeSound(r, "sounds/two.json");
    EXPECT_EQ(b->sharedData(), first) << "the second runtime's clip reuses the samples";
    EXPECT_EQ(b->name(), "two");
    EXPECT_EQ(*b->sharedData(), *RenderSound(r, "x.json")->sharedData()) << "the same as rendered afresh";
    r["layers"][0]["seed"] = 78;
    EXPECT_NE(SynthesizeSound(r, "sounds/one.json")->sharedData(), first);
    b->SetData({0.5f}, 8000);
    EXPECT_EQ(first->size(), static_cast<std::size_t>(0.2 * 22050 + 0.5));
    r["layers"][0]["seed"] = 77;
    EXPECT_EQ(SynthesizeSound(r, "sounds/one.json")->sharedData(), first);
}

// Loading a recipe only checks it: its samples come from the worker thread, or from whoever asks
// first. Clips asked for their samples from several threads at once (the worker racing them) all get
// the one set, the same as rendered afresh (and so the same peak), and the clip's length is known
// before any of it.
TEST(SoundSynth, SamplesRenderedInTheBackgroundAreTheSameForEveryCaller) {
    json r = json::parse(R"({"kind": "sound", "sampleRate": 16000, "layers": [
        {"wave": "saw", "freq": 220, "freqEnd": 880, "duration": 1.5, "cutoff": 3000, "cutoffEnd": 200},
        {"wave": "noise", "duration": 1.0, "start": 0.5, "seed": 9191}]})");
    auto clip = SynthesizeSound(r, "sounds/race.json");
    EXPECT_EQ(clip->samples(), 24000);
    EXPECT_NEAR(clip->length(), 1.5, 1e-6);
    std::vector<std::shared_ptr<const std::vector<float>>> seen(4);
    std::vector<std::thread> askers;
    for (auto& s : seen)
        askers.emplace_back([&s, &r] { s = SynthesizeSound(r, "sounds/race.json")->sharedData(); });
    for (auto& t : askers)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, clip->sharedData());
    auto fresh = RenderSound(r, "x.json");
    EXPECT_EQ(clip->data(), fresh->data());
    EXPECT_EQ(clip->data().size(), 24000u);
    EXPECT_GT(fresh->peak(), 0.0f);
    EXPECT_EQ(clip->peak(), fresh->peak()) << "the peak of the samples as made in the background";
}

TEST(SoundSynth, BadRecipesNameTheFileAndTheField) {
    // The message is a fragment of the expected text, not the whole. In the length case neither
    // repeat is too long alone, but 2 * 50 s exceeds the limit of 60.
    struct Case {
        const char* recipe;
        const char* message;
    } cases[] = {
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": 0.1, "pitch": 2}]})",
         "field 'pitch': unknown field"},
        {R"({"layers": [{"wave": "sine", "freq": 440, "duration": -1}]})",
         "layers[0]: \"duration\" must be above 0"},
        {R"({"layers": [{"wave": "sine", "duration": 0.1}]})", "a tone needs \"freq\""},
        {R"({"layers": [{"wave": "hum", "freq": 440, "duration": 0.1}]})", "unknown value \"hum\""},
        {R"({"layers": [{"wave": "sine", "note": "Q9", "duration": 0.1}]})", "unknown note \"Q9\""},
        {R"({"layers": []})", "at least one entry in \"layers\""},
        {R"({"sampleRate": 100, "layers": [{"wave": "noise", "duration": 0.1}]})", "\"sampleRate\" must be"},
        {R"({"layers": [{"wave": "noise", "duration": 50, "repeat": 2}]})", "longer than 60 seconds"},
        {R"({"layers": [{"wave": "noise", "duration": "long"}]})", "expected a number"},
        {R"({"layers": {"wave": "noise"}})", "expected a list"},
    };
    for (const Case& c : cases) {
        json r = json::parse(c.recipe);
        // Added here so the recipes in the table can leave the kind out.
        r["kind"] = "sound";
        try {
            SynthesizeSound(r, "sounds/bad.json");
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test too.
            ADD_FAILURE() << "accepted: " << c.recipe;
        } catch (const ContentError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("sounds/bad.json: "), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

// Through the resource loader: a broken recipe is refused with its message, nothing is cached, and a
// good one is a clip.
TEST(SoundSynth, LoaderRegisteredForKindSound) {
    // Declared before the runtime, so the directory outlives it.
    brimtest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::filesystem::create_directories(dir / "sounds");
    // The temporary stream closes at the end of the statement, so the recipe is completely written
    // before it is loaded.
    std::ofstream(dir / "sounds/good.json")
        << R"({"kind": "sound", "layers": [{"wave": "noise", "duration": 0.5}]})";
    std::ofstream(dir / "sounds/bad.json") << R"({"kind": "sound", "layers": [{"wave": "noise"}]})";
    Runtime rt;
    InstallAudio(rt);
    RegisterAudioTypes();
    Resources::SetRoot(dir);
    auto* good = Resources::Load<AudioClip>("sounds/good");
    ASSERT_NE(good, nullptr);
    EXPECT_NEAR(good->length(), 0.5f, 1e-4);
    // Capturing starts after the good recipe has loaded, so the error found below belongs to the
    // bad one.
    LogCapture log;
    EXPECT_EQ(Resources::Load<AudioClip>("sounds/bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "sounds/bad.json: layers[0]: \"duration\" must be above 0"));
}

// Mastering: every shipped recipe renders with no constant offset (a looping engine note with one
// would push the speaker off centre for the whole level); a recipe louder than full scale is turned
// down as a whole rather than clipped.
TEST(SoundSynth, ShippedSoundsHaveNoOffsetAndNoClippedSamples) {
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(BRIM_CONTENT_DIR) / "sounds")) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path());
        auto clip = SynthesizeSound(json::parse(in), entry.path().filename().string());
        const auto& d = clip->data();
        ASSERT_FALSE(d.empty());
        double sum = 0;
        float peak = 0;
        for (float v : d) {
            sum += v;
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_LT(std::abs(sum / static_cast<double>(d.size())), 0.01) << "constant offset";
        EXPECT_LE(peak, 1.0f);
    }
    json loud = json::parse(R"({"kind": "sound", "sampleRate": 8000, "gain": 2, "layers": [
        {"wave": "sine", "freq": 100, "duration": 0.5, "attack": 0, "release": 0},
        {"wave": "sine", "freq": 300, "duration": 0.5, "attack": 0, "release": 0}]})");
    auto clip = SynthesizeSound(loud, "loud.json");
    float peak = 0;
    int atPeak = 0;
    for (float v : clip->data())
        peak = std::max(peak, std::abs(v));
    for (float v : clip->data())
        atPeak += std::abs(v) > peak - 1e-3f;
    EXPECT_NEAR(peak, 1.0f, 1e-4f) << "turned down to full scale";
    EXPECT_LT(atPeak, static_cast<int>(clip->data().size() / 10))
        << "the peaks keep their shape instead of a flat clipped top";
}

}  // namespace
