// The sound library: lookups by name and variant, overlapping one-shots, the failure messages, the
// single-instance rule across scene loads, and the shipped sound table.
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "game/sound/SoundManager.h"
#include "game/sound/SoundTypes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace engine;
using Wrenfold::Utilities::Sound::AudioDictionaryItem;
using Wrenfold::Utilities::Sound::RegisterSoundTypes;
using Wrenfold::Utilities::Sound::SoundManager;

namespace {

// One step of a 60 frames per second game, so half a second of play is 30 frames.
constexpr double kDt = 1.0 / 60;

// The runtime is the first member, so it is constructed before the others and destroyed after
// them. The clips vector owns the clips, while backend, object and library are only borrowed
// pointers.
struct Library : ::testing::Test {
    Runtime rt;
    SilentBackend* backend = nullptr;
    // Clips are addressed by creation order: SetUp puts coin0, coin1 and coin2 at 0 to 2, key0 at
    // 3, note0 at 4 and note2 at 5. Adding a clip in the middle of that table shifts the indices
    // the tests use.
    std::vector<std::unique_ptr<AudioClip>> clips;
    GameObject* object = nullptr;
    SoundManager* library = nullptr;

    // The returned pointer stays good when the vector grows, because only the unique_ptr moves and
    // not the clip it owns.
    AudioClip* Clip(const std::string& name, double seconds = 0.5) {
        clips.push_back(AudioClip::Silent(name, seconds));
        return clips.back().get();
    }
    // A null pointer in the list becomes an empty reference and keeps its place, so the variants
    // after it keep their index.
    static std::vector<Ref<AudioClip>> Refs(std::vector<AudioClip*> list) {
        std::vector<Ref<AudioClip>> out;
        for (AudioClip* c : list)
            out.emplace_back(c);
        return out;
    }
    // A library object as a scene would hold it, created when it is switched on.
    SoundManager* MakeLibrary(const std::string& name, std::vector<AudioDictionaryItem> table) {
        GameObject* o = CreateObject(name);
        // The object is off while it is put together, because the library builds its map from the
        // table when it is switched on. On an active object that would happen inside AddComponent,
        // before the table is assigned.
        o->SetActive(false);
        o->AddComponent<AudioSource>()->SetPlayOnCreate(false);
        auto* m = o->AddComponent<SoundManager>();
        m->sounds = std::move(table);
        o->SetActive(true);
        return m;
    }
    void SetUp() override {
        RegisterSoundTypes();
        // The audio module has to be in the runtime before the backend is set and before the
        // library object is created.
        InstallAudio(rt);
        auto b = std::make_unique<SilentBackend>();
        // The raw pointer is taken before the move, since the unique_ptr is null afterwards and
        // the tests still need to read the backend.
        backend = b.get();
        Audio::SetBackend(std::move(b));
        // The four entries cover the cases the tests need: several variants, a single longer clip,
        // a list with an empty slot in the middle, and a name with no variants. The braced lists
        // are evaluated left to right, which fixes the order of the clips vector.
        library = MakeLibrary("Library", {{"coin", Refs({Clip("coin0"), Clip("coin1"), Clip("coin2")})},
                                          {"key", Refs({Clip("key0", 1.0)})},
                                          {"Notes", Refs({Clip("note0"), nullptr, Clip("note2")})},
                                          {"silent", {}}});
        object = library->gameObject();
    }
    // Lists one clip per voice in the backend's last report, so a clip playing twice appears
    // twice. A test has to run a frame after PlaySound before the new voice shows here.
    std::vector<const AudioClip*> Heard() {
        std::vector<const AudioClip*> out;
        for (const AudioVoice& v : backend->lastVoices)
            out.push_back(v.clip);
        return out;
    }
};

TEST_F(Library, BecomesTheInstanceOnItsOwnSourceAtTopPriority) {
    ASSERT_EQ(SoundManager::Instance(), library);
    AudioSource* own = object->GetComponent<AudioSource>();
    EXPECT_EQ(library->soundAudioSource.get(), own);
    EXPECT_EQ(own->priority(), 0);
    EXPECT_TRUE(library->sounds.empty());  // released once the map is built
    // The name without variants counts too: it keeps its key with an empty list, so asking for it
    // gives a different message from an unknown name.
    EXPECT_EQ(library->soundsDictionary().size(), 4u);
    // Kept across scene loads.
    EXPECT_EQ(object->scene(), &rt.PersistentScene());
}

TEST_F(Library, PlaysTheChosenVariantAndOverlappingPlaysAllSound) {
    library->PlaySound("coin", 2);
    library->PlaySound("key", 0);
    library->PlaySound("key", 0);
    // All three plays are requested before this one frame, so none of them may replace another on
    // the shared source.
    rt.Frame(kDt);
    EXPECT_EQ(Heard(), (std::vector<const AudioClip*>{clips[2].get(), clips[3].get(), clips[3].get()}));
    EXPECT_EQ(backend->voicesStarted, 3u);
    // With the frame above, about 0.52 s have now passed: the 0.5 s coin is over while both 1 s
    // key sounds still run.
    rt.RunSeconds(0.5, kDt);
    EXPECT_EQ(Heard(), (std::vector<const AudioClip*>{clips[3].get(), clips[3].get()}));  // the coin ended
    EXPECT_EQ(library->GetAudio("coin", 1), clips[1].get());
    // This overload takes the clip itself and needs no name lookup. The new voice is expected at
    // the end of the list.
    library->PlaySound(clips[0].get());
    rt.Frame(kDt);
    EXPECT_EQ(Heard().back(), clips[0].get());
}

// Each bad request is made through both PlaySound and GetAudio, and each call logs its own error,
// hence the count of two per case. The names are case-sensitive, so "Coin" does not find "coin",
// and index 3 is already out of range for three variants.
TEST_F(Library, UnknownNamesAndIndicesAreLoggedAndPlayNothing) {
    struct Case {
        const char* key;
        int index;
        const char* message;
    } cases[] = {
        {"nothing", 0, "SoundManager: there is no sound named \"nothing\""},
        {"Coin", 0, "SoundManager: there is no sound named \"Coin\""},
        {"coin", 3, "SoundManager: sound \"coin\" has no variant 3 (it has 3)"},
        {"coin", -1, "SoundManager: sound \"coin\" has no variant -1 (it has 3)"},
        {"silent", 0, "SoundManager: sound \"silent\" has no variant 0 (it has 0)"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the counts from adding up across the loop.
        LogCapture log;
        library->PlaySound(c.key, c.index);
        EXPECT_EQ(library->GetAudio(c.key, c.index), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), 2) << c.key << " " << c.index;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.message;
    }
    LogCapture log;
    library->PlayRandomSound("nothing");
    EXPECT_EQ(library->GetRandomAudio("nothing"), nullptr);
    library->PlayRandomSound("silent");
    // One error for each of the three random calls above: two for the unknown name and one for the
    // name without variants.
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "sound \"silent\" has no variants"));
    // Voices are only seen after a frame, so without this one the check below would pass whatever
    // had been played.
    rt.Frame(kDt);
    EXPECT_TRUE(backend->lastVoices.empty());
}

// Index 1 of "Notes" is in range but holds an empty reference. That counts as a deliberate silence
// and logs nothing, unlike an index outside the list, which is an error.
TEST_F(Library, EmptyVariantPlaysNothingQuietly) {
    LogCapture log;
    library->PlaySound("Notes", 1);
    EXPECT_EQ(log.Lines().size(), 0u);
    library->PlaySound("Notes", 2);
    rt.Frame(kDt);
    // The empty slot made no clip, so variant 2 of "Notes" is the clip at index 5 and not 6.
    EXPECT_EQ(Heard(), (std::vector<const AudioClip*>{clips[5].get()}));
}

TEST_F(Library, RandomChoicesAreUniformOverTheVariants) {
    // A fixed seed makes the draws repeat from run to run, so the count check cannot fail by
    // chance.
    Random::InitState(7);
    std::set<const AudioClip*> seen;
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        AudioClip* c = library->GetRandomAudio("coin");
        seen.insert(c);
        for (int k = 0; k < 3; ++k)
            counts[k] += c == clips[static_cast<std::size_t>(k)].get();
    }
    // Exactly three different results, together with a count above 60 for each coin clip, rules
    // out a null or foreign clip among the draws.
    EXPECT_EQ(seen.size(), 3u);
    // An even spread gives about 100 of the 300 draws to each variant; the limit of 60 leaves room
    // for chance but catches a variant that is clearly favoured or neglected.
    for (int k : counts)
        EXPECT_GT(k, 60);
    // "key" has a single variant, so every random play must choose it, and ten plays within one
    // frame must give ten voices.
    for (int i = 0; i < 10; ++i)
        library->PlayRandomSound("key");
    rt.Frame(kDt);
    EXPECT_EQ(Heard(), std::vector<const AudioClip*>(10, clips[3].get()));
}

// Uses its own runtime instead of the fixture, whose library would already be the instance and
// make this one a second copy.
TEST(LibraryRuntime, DuplicateNamesKeepTheFirstEntry) {
    Runtime rt;
    RegisterSoundTypes();
    InstallAudio(rt);
    // The capture starts before the object is switched on, because the duplicate is reported while
    // the map is built.
    LogCapture log;
    std::vector<std::unique_ptr<AudioClip>> own;
    own.push_back(AudioClip::Silent("first", 0.1));
    own.push_back(AudioClip::Silent("second", 0.1));
    GameObject* o = CreateObject("Library");
    o->SetActive(false);
    o->AddComponent<AudioSource>();
    auto* m = o->AddComponent<SoundManager>();
    m->sounds = {{"win", {Ref<AudioClip>(own[0].get())}}, {"win", {Ref<AudioClip>(own[1].get())}}};
    o->SetActive(true);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the sound table lists \"win\" more than once"));
    EXPECT_EQ(SoundManager::Instance(), m);
    EXPECT_EQ(m->GetAudio("win", 0), own[0].get());
}

TEST_F(Library, SecondCopyRemovesItselfBeforeItsFirstFrame) {
    // Records through a flag outside the object whether its first frame was reached, so the answer
    // can still be read after the object is destroyed.
    struct Probe : Behaviour {
        bool* started = nullptr;
        void OnStart() override { *started = true; }
    };
    // Switched on between frames: off at once, gone with the next frame.
    bool started = false;
    GameObject* o = CreateObject("Second");
    o->SetActive(false);
    o->AddComponent<AudioSource>();
    o->AddComponent<SoundManager>()->sounds = {{"other", {}}};
    o->AddComponent<Probe>()->started = &started;
    o->SetActive(true);
    // The reference turns false once the object is destroyed, which a raw pointer could not show.
    Ref<GameObject> second(o);
    EXPECT_EQ(SoundManager::Instance(), library);
    EXPECT_FALSE(second->activeInHierarchy());
    // Without the true argument the search skips inactive objects, so the second copy is not
    // counted although it exists until the next frame.
    EXPECT_EQ(FindObjectsOfType<SoundManager>().size(), 1u);
    rt.Frame(kDt);
    EXPECT_FALSE(second);
    EXPECT_FALSE(started);

    // Created inside a frame: gone at that frame's end.
    struct Spawner : Behaviour {
        Library* fixture = nullptr;
        void OnFrame() override {
            if (!fixture)
                return;
            fixture->MakeLibrary("Third", {{"other", {}}});
            // Cleared after one spawn, so later frames create no further copies.
            fixture = nullptr;
        }
    };
    CreateObject("Spawner")->AddComponent<Spawner>()->fixture = this;
    rt.Frame(kDt);
    EXPECT_EQ(FindObject("Third"), nullptr);
    EXPECT_EQ(SoundManager::Instance(), library);
    // Inactive objects are included here, so a copy that was merely switched off would still be
    // found.
    EXPECT_EQ(FindObjectsOfType<SoundManager>(true).size(), 1u);
}

// The first runtime ends with the inner scope. The second must then see no instance, which shows
// that the instance does not outlive its runtime.
TEST(LibraryRuntime, NoInstanceInAFreshRuntimeAndAMissingSourceIsAdded) {
    {
        Runtime rt;
        RegisterSoundTypes();
        InstallAudio(rt);
        CreateObject("Library")->AddComponent<SoundManager>();
        EXPECT_NE(SoundManager::Instance(), nullptr);
    }
    Runtime rt;
    InstallAudio(rt);
    EXPECT_EQ(SoundManager::Instance(), nullptr);
    LogCapture log;
    // The object is already active, so the library is created inside this call and the capture has
    // to exist before it.
    auto* m = CreateObject("Library")->AddComponent<SoundManager>();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no audio source; adding one"));
    ASSERT_NE(m->soundAudioSource.get(), nullptr);
    EXPECT_EQ(m->soundAudioSource->priority(), 0);
}

// Scene loads keep the first library; a scene that brings its own copy loses it before its first frame.
TEST(LibraryScenes, SurvivesLoadsAndLaterCopiesAreGoneBeforeTheirFirstFrame) {
    brimtest::TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "sounds");
    // The temporary stream is destroyed at the end of the statement, which closes the file and
    // makes its content complete before anything loads it.
    std::ofstream(dir / "sounds/blip.json")
        << R"({"kind": "sound", "layers": [{"wave": "sine", "freq": 880, "duration": 0.2}]})";
    std::ofstream(dir / "scenes/Boot.json") << R"({"kind": "scene", "objects": [
        {"name": "Library", "components": [{"type": "AudioSource", "playOnCreate": false},
         {"type": "SoundManager", "sounds": [{"key": "coin", "clip": [{"asset": "sounds/blip"}]}]}]}]})";
    // Road marks that this scene was really loaded. Its library has a different table, so a copy
    // that took over would lose the "coin" entry.
    std::ofstream(dir / "scenes/Level.json") << R"({"kind": "scene", "objects": [
        {"name": "Road"},
        {"name": "Library", "components": [{"type": "AudioSource", "playOnCreate": false},
         {"type": "SoundManager", "sounds": [{"key": "win", "clip": []}]}]}]})";
    {
        // The runtime lives in an inner scope, so it is gone before its content directory is
        // deleted.
        Runtime rt;
        RegisterSoundTypes();
        InstallAudio(rt);
        Resources::SetRoot(dir);
        rt.SetBuildList({"Boot", "Level"});
        ASSERT_TRUE(rt.LoadScene("Boot"));
        rt.Frame(kDt);
        SoundManager* first = SoundManager::Instance();
        ASSERT_NE(first, nullptr);
        // The first pass goes from Boot to Level and the second loads Level over itself, so two
        // copies have to give way in turn.
        for (int load = 0; load < 2; ++load) {
            struct Loader : Behaviour {
                void OnFrame() override { SceneManager::LoadScene("Level"); }
            };
            // A load requested inside a frame happens at its end.
            CreateObject("Loader")->AddComponent<Loader>();
            rt.Frame(kDt);
            ASSERT_NE(FindObject("Road"), nullptr);
            EXPECT_EQ(SoundManager::Instance(), first);
            EXPECT_EQ(FindObjectsOfType<SoundManager>().size(), 1u);  // the copy is already off
            // This is the loaded scene's first frame, after which the switched-off copy must be
            // gone from the scene's roots as well.
            rt.Frame(kDt);
            for (GameObject* root : rt.ActiveScene().roots())
                EXPECT_NE(root->name(), "Library");
            EXPECT_EQ(FindObjectsOfType<SoundManager>(true).size(), 1u);
        }
        // The "coin" entry came from Boot, so playing it shows that the first library kept its
        // table through both loads.
        first->PlaySound("coin", 0);
        EXPECT_TRUE(first->soundAudioSource->isPlaying());
    }
    std::filesystem::remove_all(dir);
}

// The shipped library template: every name the game plays is in the table with loadable clips.
TEST(LibraryContent, TemplateHoldsEveryNameTheGamePlays) {
    Runtime rt;
    RegisterSoundTypes();
    InstallAudio(rt);
    Resources::SetRoot(BRIM_CONTENT_DIR);
    auto* tpl = Resources::Load<Template>("templates/SoundManager");
    ASSERT_NE(tpl, nullptr);
    GameObject* copy = Instantiate(*tpl->root());
    auto* m = copy->GetComponent<SoundManager>();
    ASSERT_EQ(SoundManager::Instance(), m);
    // The numbers are lower limits: the table may hold more variants or further names without
    // failing the test.
    struct Name {
        const char* key;
        std::size_t minVariants;
    } names[] = {{"coin", 2},
                 {"key", 1},
                 {"fuel_alarm", 1},
                 {"water_splash", 1},
                 {"win", 1},
                 {"lose", 1},
                 {"Notes", 8},
                 {"car_crash", 1},
                 {"car_collide", 2},
                 {"car_collide_cone", 2},
                 {"railsign_collide", 1},
                 {"rpg_fire", 1},
                 {"explosion", 1},
                 {"water_splash_shark", 1},
                 {"stickMan", 2},
                 {"stickWoman", 2}};
    for (const Name& n : names) {
        auto it = m->soundsDictionary().find(n.key);
        // This must be an ASSERT, because the lines below dereference the iterator.
        ASSERT_NE(it, m->soundsDictionary().end()) << n.key;
        EXPECT_GE(it->second.size(), n.minVariants) << n.key;
        for (const auto& clip : it->second) {
            ASSERT_TRUE(clip) << n.key;
            // Rejects a clip that loads but is 50 ms or shorter.
            EXPECT_GT(clip->length(), 0.05f) << n.key;
        }
    }
    EXPECT_EQ(m->soundAudioSource.get(), copy->GetComponent<AudioSource>());
    ASSERT_NE(m->musicAudioSource.get(), nullptr);
    // Music needs a source of its own, so that looping it does not touch the one-shot sounds.
    EXPECT_NE(m->musicAudioSource.get(), m->soundAudioSource.get());
    ASSERT_NE(m->soundAudioSource->mixer(), nullptr);
    m->PlayRandomMusic();
    EXPECT_TRUE(m->musicAudioSource->isPlaying());
    EXPECT_TRUE(m->musicAudioSource->loop());
    // Slow motion reaches the library through the master mixer.
    m->soundAudioSource->mixer()->SetFloat("pitch", 0.1f);
    m->PlaySound("key", 0);
    double length = m->GetAudio("key", 0)->lengthSeconds();
    // At pitch 0.1 the clip takes ten times its length, so after five lengths it is about halfway.
    // At normal pitch it would have ended after one.
    rt.RunSeconds(length * 5, kDt);
    EXPECT_TRUE(m->soundAudioSource->isPlaying());
    m->soundAudioSource->mixer()->SetFloat("pitch", 1);
}

}  // namespace
