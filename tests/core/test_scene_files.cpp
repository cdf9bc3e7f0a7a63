// Scene and template files: loading, writing back, and clear errors for bad files.
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace engine;

namespace {

// Exercises the path from a JSON file to a live scene and back. Holder carries fields of many
// kinds, and the tests read it from files, write it out again and feed it bad values, expecting a
// message that names the place and a scene left empty. The same result is then asked of the slower
// routes: a reader that builds in steps, files read ahead, a parse in slices, and background loads
// spread over frames. Those tests take the route that does the work at once as the measure and
// compare documents, messages or scenes with it.
enum class Mode { Slow, Fast };

}  // namespace

// Gives Mode its names for files and messages, in the order of the enumerators: index 0 is Slow, 1
// is Fast. A specialisation must stand in a namespace that encloses the template and come before
// its first use, which is why the unnamed namespace closes above and opens again for Holder.
template <>
struct engine::EnumNames<Mode> {
    static constexpr std::array<std::string_view, 2> names{"Slow", "Fast"};
};

namespace {

struct Holder : Behaviour {
    BRIM_TYPE(Holder)
    int count = 0;
    float speed = 1;
    std::string label;
    Mode mode = Mode::Slow;
    Color color;
    AnimationCurve curve;
    LayerMask mask;
    std::vector<int> list;
    Ref<GameObject> target;
    Ref<GameObject> prefab;
    Ref<GameObject> self;
    // Not described below, so files neither set nor write it.
    int created = 0;
    // The strings are the keys used in files; a key not listed here is refused as an unknown
    // field, as the "sped" case below shows.
    static void Describe(Fields& f) {
        f.Field("count", &Holder::count).Field("speed", &Holder::speed).Field("label", &Holder::label);
        f.Field("mode", &Holder::mode).Field("color", &Holder::color).Field("curve", &Holder::curve);
        f.Field("mask", &Holder::mask).Field("list", &Holder::list).Field("target", &Holder::target);
        f.Field("prefab", &Holder::prefab).Field("self", &Holder::self);
    }
    void OnCreate() override { ++created; }
};

class SceneFiles : public ::testing::Test {
  protected:
    // Files name components by type, so Holder must be registered before a read. The content root
    // outlives a test, and some tests point it at a folder of their own, so it is set again for
    // each one.
    void SetUp() override {
        TypeRegistry::Register<Holder>();
        Resources::SetRoot(std::string(BRIM_TEST_DATA) + "/content");
    }
    Runtime rt;
};

TEST_F(SceneFiles, LoadsEveryFieldKindAndTemplateOverrides) {
    ASSERT_TRUE(rt.LoadScene("Small"));
    Scene& s = rt.ActiveScene();
    EXPECT_EQ(s.name(), "Small");
    GameObject* coin = s.FindPath("Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->tag(), "Coin");
    EXPECT_EQ(coin->layer(), 5);
    auto* ch = coin->GetComponent<Holder>();
    EXPECT_EQ(ch->count, 5) << "the scene overrides the template's value";
    EXPECT_EQ(ch->created, 1);
    EXPECT_EQ(ch->self.get(), s.FindPath("Coin/Glow")) << "references inside the template copy point into it";
    auto* h = s.FindPath("Spinner")->GetComponent<Holder>();
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->label, "spin");
    EXPECT_EQ(h->mode, Mode::Fast);
    EXPECT_NEAR(h->color.g, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(h->curve.Evaluate(0.5f), 5.0f);
    EXPECT_TRUE(h->mask.Contains(3) && h->mask.Contains(8) && !h->mask.Contains(0));
    EXPECT_EQ(h->list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h->target.get(), coin);
    ASSERT_TRUE(h->prefab);
    EXPECT_FALSE(h->prefab->scene()->IsRunning()) << "a template reference is to the template, not a copy";
    EXPECT_NEAR(s.FindPath("Spinner")->transform().eulerAngles().y, 45.0f, 1e-3f);
}

TEST_F(SceneFiles, WriteThenReadGivesTheSameScene) {
    ASSERT_TRUE(rt.LoadScene("Small"));
    Json first = SceneFile::Write(rt.ActiveScene());
    Scene again("again");
    SceneFile::Read(first, again, "written.json");
    Json second = SceneFile::Write(again);
    EXPECT_EQ(first, second);
    auto* h = again.FindPath("Spinner")->GetComponent<Holder>();
    // The written forms would match even if this pointed into the first scene, since a file holds
    // the target by its path, so the pointer is checked as well.
    EXPECT_EQ(h->target.get(), again.FindPath("Coin"));
}

TEST_F(SceneFiles, MalformedFilesGiveOneClearErrorAndLoadNothing) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The layer cases miss in different ways: 3e9 is past 2147483647, the largest signed 32-bit
    // number; 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32 bits; -1e19 is below the
    // range of 64-bit integers; and 2.5 is small enough but not whole. The list cases show that
    // the message also gives the index, counted from 0.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": "fast"}]}]})",
         "t.json: object 'A', component 'Holder': field 'speed': expected a number, got a string"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]}]})",
         "t.json: object 'A/B', component 'Nope': unknown component type"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "sped": 1}]}]})",
         "t.json: object 'A', component 'Holder': field 'sped': unknown field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": {"object": "Missing"}}]}]})",
         "t.json: object 'A', component 'Holder', field 'target': no object 'Missing' in this file"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "mode": "Medium"}]}]})",
         "field 'mode': unknown value \"Medium\" (one of: Slow, Fast)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "list": [1, "x"]}]}]})",
         "field 'list': [1]: expected a whole number, got a string"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "t.json: object 'A': unknown key 'colour'"},
        // Whole numbers out of their field's range are refused before any conversion.
        {R"({"objects": [{"name": "A", "layer": 1e300}]})", "object 'A': layer: 1e+300 is out of range"},
        {R"({"objects": [{"name": "A", "layer": -1e19}]})", "layer: -1e+19 is out of range"},
        {R"({"objects": [{"name": "A", "layer": 3e9}]})", "layer: 3000000000.0 is out of range"},
        {R"({"objects": [{"name": "A", "layer": 4294967297}]})", "layer: 4294967297 is out of range"},
        {R"({"objects": [{"name": "A", "layer": 2.5}]})", "layer: expected a whole number, got 2.5"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "list": [1, 1e10]}]}]})",
         "field 'list': [1]: 10000000000.0 is out of range"},
        {R"({"objects": [{"name": "A", "template": "../secrets"}]})",
         "refused: resource paths stay inside content/"},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "position: expected a vector as a list of 3 numbers"},
        {R"({"things": []})", "a scene needs a list \"objects\""},
    };
    // The message is looked for anywhere in the error's text, so a case may give just the telling
    // part. A new scene per case makes the count at the end speak for that case alone.
    for (const Case& c : cases) {
        Scene s("t");
        try {
            SceneFile::Read(Json::parse(c.json), s, "t.json");
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(s.ObjectCount(), 0u) << "nothing stays loaded half-way: " << c.json;
    }
}

// A scene built a step at a time (one object a step with no time to spare) is the scene read at once:
// the same objects in the same order, references between them resolved at the end. An error part way
// leaves nothing in the scene, and so does a reader given up before the end.
TEST_F(SceneFiles, AReaderBuildsASceneOverSeveralStepsAsReadAtOnce) {
    // A points at C/D, which is built after it, so the reference cannot be settled until the later
    // object exists. The document itself names seven objects: A, A1, A11, A2, B, C and D.
    const Json doc = Json::parse(R"({"kind": "scene", "objects": [
        {"name": "A", "components": [{"type": "Holder", "target": {"object": "C/D"}}],
         "children": [{"name": "A1", "children": [{"name": "A11"}]}, {"name": "A2"}]},
        {"name": "B", "template": "templates/Pickup"},
        {"name": "C", "children": [{"name": "D", "components": [{"type": "Holder", "count": 3}]}]}]})");
    Scene once("once");
    SceneFile::Read(doc, once, "t.json");
    Scene stepped("stepped");
    int steps = 0;
    {
        // The block ends the reader before the scenes are compared: after a finished read, its
        // going must leave the scene as built.
        SceneFile::Reader reader(doc, stepped, "t.json");
        while (!reader.Step(0))
            ++steps;
    }
    EXPECT_GE(steps, 7) << "at least one step per object";
    EXPECT_EQ(SceneFile::Write(stepped), SceneFile::Write(once));
    auto* a = stepped.FindPath("A")->GetComponent<Holder>();
    ASSERT_TRUE(a->target);
    EXPECT_EQ(a->target.get(), stepped.FindPath("C/D"));

    Json broken = doc;
    // Spoils D, the last object, so A and B come before the error and there is something to take
    // away.
    broken["objects"][2]["children"][0]["components"][0]["count"] = "many";
    Scene failed("failed");
    SceneFile::Reader reader(broken, failed, "t.json");
    try {
        while (!reader.Step(0)) {
        }
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("t.json: object 'C/D', component 'Holder'"), std::string::npos)
            << e.what();
    }
    // The failed reader is still alive here, so the scene was emptied by the error itself and not
    // by the reader's end.
    EXPECT_EQ(failed.ObjectCount(), 0u);
    Scene abandoned("abandoned");
    {
        SceneFile::Reader unfinished(doc, abandoned, "t.json");
        unfinished.Step(0);
        EXPECT_GT(abandoned.ObjectCount(), 0u);
    }
    EXPECT_EQ(abandoned.ObjectCount(), 0u);
}

// Files read ahead give a load exactly what reading them would (the document, or the same error),
// each once: a later load reads the file as it is then.
TEST_F(SceneFiles, PrefetchedFilesGiveWhatReadingThemGivesOnce) {
    brimtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "scenes");
    std::filesystem::create_directories(dir.path() / "templates");
    // These streams are temporaries that close at the end of their statements, so a file is
    // complete before the next line runs. Outer names Inner through a field, which puts Inner two
    // references away from the scene.
    std::ofstream(dir.path() / "scenes/S.json")
        << R"({"kind": "scene", "objects": [{"name": "X", "template": "templates/Outer"},
                                            {"name": "Y", "template": "templates/Bad"}]})";
    std::ofstream(dir.path() / "templates/Outer.json")
        << R"({"kind": "template", "object": {"name": "O", "components": [{"type": "Holder", "prefab": {"template": "templates/Inner"}}]}})";
    std::ofstream(dir.path() / "templates/Inner.json")
        << R"({"kind": "template", "object": {"name": "I", "components": [{"type": "Holder", "count": 7}]}})";
    std::ofstream(dir.path() / "templates/Bad.json") << R"({"kind": "template", "object": {"name": )";
    Resources::SetRoot(dir.path());
    // The plain read comes first, while nothing has been read ahead, to give the message that the
    // later read must match.
    std::string readError;
    try {
        Resources::ReadJson("templates/Bad");
    } catch (const ContentError& e) {
        readError = e.what();
    }
    ASSERT_FALSE(readError.empty());

    const Json scene = Resources::ReadJson("scenes/S");
    auto ahead = Resources::Prefetch("scenes/S");
    EXPECT_EQ(Resources::ReadJson("scenes/S"), scene);
    auto* outer = Resources::Load<Template>("templates/Outer");
    ASSERT_NE(outer, nullptr);
    auto* inner = outer->root()->GetComponent<Holder>()->prefab.get();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetComponent<Holder>()->count, 7);
    try {
        Resources::ReadJson("templates/Bad");
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(std::string(e.what()), readError);
    }
    // The document read ahead was used up by the read above, so the new content must show; one
    // that stayed would still give two objects.
    std::ofstream(dir.path() / "scenes/S.json") << R"({"kind": "scene", "objects": []})";
    EXPECT_EQ(Resources::ReadJson("scenes/S")["objects"].size(), 0u) << "taken once, then read afresh";
}

// A scene file parsed a piece a step (its objects one by one, a large object's children one by one)
// gives the document a parse of the whole file gives: comments, strings holding brackets and quotes,
// and nesting included. A file that is not valid JSON gives the same error as reading it at once.
TEST_F(SceneFiles, ASceneFileParsedInSlicesIsTheFileParsedWhole) {
    brimtest::TempDir dir;
    std::string children;
    // Unescaped, the label reads a "[{" }]. A cutter that took the escaped quotes for real ones
    // would count the two opening brackets, miss the closing ones and end the piece in the wrong
    // place.
    for (int i = 0; i < 300; ++i) {
        children +=
            std::string(i ? ",\n" : "") + R"({"name": "Rail)" + std::to_string(i) +
            R"(", "position": [1.5, -2e3, 0], "components": [{"type": "Holder", "label": "a \"[{\" }]"}],
                        "children": [{"name": "Post", "children": [{"name": "Cap"}]}]})";
    }
    // The tag comes after the long list of children, so keys that follow a sliced list must be
    // kept as well.
    const std::string text = R"({"kind": "scene", // the rails
        "objects": [ {"name": "Small"}, /* a big one */ {"name": "Rails", "children": [)" +
                             children + R"(], "tag": "Rail"}, {"name": "Last", "children": []} ]})";
    const std::filesystem::path file = dir.path() / "S.json";
    std::ofstream(file) << text;
    SlicedJsonRead read(file, "S.json");
    int steps = 0;
    while (!read.Step(0))
        ++steps;
    EXPECT_GE(steps, 300) << "a piece a step";
    EXPECT_FLOAT_EQ(read.progress(), 1.0f);
    EXPECT_EQ(read.Take(), Resources::ReadJsonFile(file, "S.json"));

    // Drops the last bracket and brace, so the objects are still well formed but the list and the
    // document are left open.
    std::ofstream(file) << text.substr(0, text.size() - 3);
    std::string whole;
    try {
        Resources::ReadJsonFile(file, "S.json");
    } catch (const ContentError& e) {
        whole = e.what();
    }
    ASSERT_FALSE(whole.empty());
    // Built outside the try block, so the error has to come from a step and not from the
    // constructor.
    SlicedJsonRead broken(file, "S.json");
    try {
        while (!broken.Step(0)) {
        }
        ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
        EXPECT_EQ(std::string(e.what()), whole);
    }
}

// A chain of objects, each the only child of the one before.
Json NestedScene(int depth) {
    // Built from the inside out: depth - 1 wraps around one leaf give depth objects, so a depth of
    // 3 makes two wraps. Moving the chain into its new parent matters, as copying it at each wrap
    // would cost the whole chain again, up to 25000 levels deep.
    Json leaf = {{"name", "N"}};
    for (int i = 1; i < depth; ++i)
        leaf = Json{{"name", "N"}, {"children", Json::array({std::move(leaf)})}};
    return Json{{"kind", "scene"}, {"objects", Json::array({std::move(leaf)})}};
}

TEST_F(SceneFiles, NestingIsBoundedWithAClearError) {
    Scene ok("ok");
    // The limit itself is still allowed; the loop below starts one past it.
    SceneFile::Read(NestedScene(SceneFile::kMaxObjectDepth), ok, "deep.json");
    EXPECT_EQ(ok.ObjectCount(), static_cast<std::size_t>(SceneFile::kMaxObjectDepth));
    // One level more, and a chain far deeper than any stack would hold: refused, nothing loaded.
    for (int depth : {SceneFile::kMaxObjectDepth + 1, 25000}) {
        Scene s("deep");
        try {
            SceneFile::Read(NestedScene(depth), s, "deep.json");
            ADD_FAILURE() << "no error at depth " << depth;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("deep.json: object 'N/N/N"), std::string::npos) << depth;
            // The number is spelled out, so changing kMaxObjectDepth needs a change here too.
            EXPECT_NE(std::string(e.what()).find("objects nest deeper than 256 levels"), std::string::npos);
        }
        EXPECT_EQ(s.ObjectCount(), 0u);
    }
}

TEST_F(SceneFiles, BadContentFilesAreReportedNotFatal) {
    // These calls report bad content through the log and a false or null result, not an exception,
    // so the capture must be in place before them.
    LogCapture log;
    EXPECT_FALSE(rt.LoadScene("DoesNotExist"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "scenes/DoesNotExist.json: file not found"));
    EXPECT_EQ(Resources::LoadAsset("../../etc/passwd"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
    EXPECT_FALSE(Resources::Resolve("/etc/passwd").has_value());
    // The leading dot, the doubled slash and the extension go, so different spellings of a path
    // come to one name.
    EXPECT_EQ(Resources::Normalize("./a//b.json"), "a/b");
}

TEST_F(SceneFiles, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    auto op = rt.LoadSceneAsync("Small");
    // Set before the first frame, so the load has no chance to start the scene on its own.
    op->allowSceneActivation = false;
    // The file is read on a worker thread: give it real time.
    for (int i = 0; i < 5000 && op->progress() < 0.9f; ++i) {
        rt.Frame(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    // Extra frames would finish a load that was merely slow; this one must stay where it is until
    // allowed.
    rt.RunFrames(5, 0.01);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(rt.ActiveScene().name(), "Small");
    op->allowSceneActivation = true;
    rt.Frame(0.01);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(rt.ActiveScene().name(), "Small");
}

// On a real clock a background load brings in what the scene names a slice per frame (a template's
// own references before it), with the progress rising on the way, then builds the scene in a frame of
// its own and starts it in the next: the same scene as a load at once. A reference that does not load
// fails the load with the same message.
TEST_F(SceneFiles, AsyncLoadBringsItsReferencesInOverSeveralFrames) {
    brimtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "scenes");
    std::filesystem::create_directories(dir.path() / "templates");
    std::string objects;
    // Forty leaves with one object naming each, and Branch, which names Leaf0 once more: 41
    // templates for the 41 objects counted below.
    for (int i = 0; i < 40; ++i) {
        std::ofstream(dir.path() / "templates" / ("Leaf" + std::to_string(i) + ".json"))
            << R"({"kind": "template", "object": {"name": "Leaf", "components": [{"type": "Holder", "count": )"
            << i << R"(}]}})";
        objects += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) +
                   R"(", "components": [{"type": "Holder", "prefab": {"template": "templates/Leaf)" +
                   std::to_string(i) + R"("}}]})";
    }
    std::ofstream(dir.path() / "templates/Branch.json")
        << R"({"kind": "template", "object": {"name": "Branch", "components": [{"type": "Holder", "prefab": {"template": "templates/Leaf0"}}]}})";
    std::ofstream(dir.path() / "scenes/Tree.json")
        << R"({"kind": "scene", "objects": [{"name": "B", "template": "templates/Branch"},)" << objects
        << "]}";
    std::ofstream(dir.path() / "scenes/Broken.json")
        << R"({"kind": "scene", "objects": [{"name": "X", "template": "templates/Missing"}]})";
    Resources::SetRoot(dir.path());

    rt.loadSliceSeconds = 0;  // one file a frame
    auto op = rt.LoadSceneAsync("Tree");
    // A set keeps distinct values, so frames in which the progress did not move add nothing to the
    // count below.
    std::set<float> seen;
    for (int i = 0; i < 20000 && !op->isDone(); ++i) {
        rt.Frame(0.01);
        seen.insert(op->progress());
        if (op->progress() < 0.1f)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the worker reads the file
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(rt.ActiveScene().name(), "Tree");
    EXPECT_EQ(rt.ActiveScene().ObjectCount(), 41u);
    EXPECT_TRUE(Resources::IsLoaded("templates/Leaf39"));
    EXPECT_TRUE(seen.count(0.9f)) << "built at 0.9, started the frame after";
    std::size_t between = 0;
    for (float p : seen)
        between += p > 0.1f && p < 0.9f ? 1 : 0;
    EXPECT_GE(between, 40u) << "the progress shows each reference coming in";

    // A failed load still ends: isDone turns true with failed set, and the scene that was running
    // stays active.
    LogCapture log;
    auto broken = rt.LoadSceneAsync("Broken");
    for (int i = 0; i < 20000 && !broken->isDone(); ++i) {
        rt.Frame(0.01);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_TRUE(broken->failed());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'Broken' could not be loaded"));
    EXPECT_EQ(rt.ActiveScene().name(), "Tree");
}

TEST_F(SceneFiles, AVirtualClockRunWaitsForTheLoadAtTheEndOfItsFrame) {
    // With this set the frame itself waits for the reading thread, so one frame is enough and no
    // sleep is needed, unlike in the tests above.
    rt.waitForBackgroundLoads = true;
    auto op = rt.LoadSceneAsync("Small");
    rt.Frame(0.01);
    EXPECT_TRUE(op->isDone()) << "done in the frame it was started in, however slow the read";
    EXPECT_EQ(rt.ActiveScene().name(), "Small");
}

TEST_F(SceneFiles, PersistentObjectsSurviveSceneLoads) {
    GameObject* keep = rt.ActiveScene().CreateObject("Keep");
    GameObject* drop = rt.ActiveScene().CreateObject("Drop");
    SceneManager::DontDestroyOnLoad(*keep);
    // Refs are needed here, as the load frees Drop and a plain pointer to it could not be asked.
    Ref<GameObject> k(keep), d(drop);
    ASSERT_TRUE(rt.LoadScene("Small"));
    EXPECT_TRUE(k);
    EXPECT_FALSE(d);
    EXPECT_EQ(FindObject("Keep"), keep);
}

}  // namespace
