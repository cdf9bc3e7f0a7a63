// The content checker: every scene, template and asset the game ships loads without an error, and
// the references the code relies on resolve.
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/fx/Material.h"
#include "engine/mesh/Mesh.h"
#include "engine/physics/Collider.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/ai/AIController.h"
#include "game/ai/Helicopter.h"
#include "game/ai/Plolicelight.h"
#include "game/ai/RailRoadBlocker.h"
#include "game/checks/FuelBudget.h"
#include "game/checks/LevelChecker.h"
#include "game/environment/ScorePad.h"
#include "game/levels/LevelList.h"
#include "game/manager/Activator.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/Coin.h"
#include "game/objects/CollisionEffects.h"
#include "game/objects/Cone.h"
#include "game/objects/Damageable.h"
#include "game/objects/DeadStickman.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Mud.h"
#include "game/objects/Ramp.h"
#include "game/objects/Stickman.h"
#include "game/shop/CarList.h"
#include "game/vehicle/PlayerController.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using namespace engine;

namespace {

// Returns the file's raw text, unparsed, so a test can cut it in half or swap a piece and write
// back something that is no longer valid. A file that cannot be opened gives an empty string.
std::string ReadJsonText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Google Test builds a new fixture for each test, so every test has its own Runtime and starts
// without assets or scene changes left by another. The content root is set through a static call
// and is not part of the fixture: a test that points it elsewhere has to put it back while it
// still needs the shipped content.
class Content : public ::testing::Test {
  protected:
    void SetUp() override {
        // Settings are kept in a memory store, installed before anything else here so that the
        // game types and the runtime are set up on top of it.
        Settings::Install(std::make_unique<MemorySettingsStore>());
        Resources::SetRoot(BRIM_CONTENT_DIR);
        RegisterGameTypes();
        InstallGameRuntime(rt);
    }
    Runtime rt;
};

// Picks the loader by the document's "kind". Scenes only have to be read without an exception,
// while assets must also load without a logged error.
TEST_F(Content, EveryFileLoads) {
    int checked = 0;
    for (const std::string& path : Resources::ListFolder("")) {
        if (path.starts_with("levels/"))
            continue;  // level builder input, not game content
        Json doc = Resources::ReadJson(path);
        // A document without a "kind" gives an empty string and falls through to the asset branch,
        // where it has to load like any other asset.
        std::string kind = doc.value("kind", "");
        SCOPED_TRACE(path);
        if (kind == "scene") {
            // The scene is read into a local Scene object instead of through rt.LoadScene, so no
            // scene becomes the active one and the files do not affect each other.
            Scene scene(path);
            EXPECT_NO_THROW(SceneFile::Read(doc, scene, path)) << path;
        } else if (kind == "buildlist" || kind == "physics-settings") {
            continue;  // read by the runtime and the level builder, not assets
        } else {
            // A new capture for each file, so that an error counts against the path that caused it
            // and not against a later one.
            LogCapture log;
            EXPECT_NE(Resources::LoadAsset(path), nullptr) << path;
            EXPECT_EQ(log.Count(LogLevel::Error), 0)
                << path << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
        }
        ++checked;
    }
    // Guards against an empty pass: if the folder listing came back empty or nearly so, the loop
    // would find nothing wrong. Build lists, physics settings and level builder input are not
    // counted.
    EXPECT_GT(checked, 10);
}

// Every string in a content document that names a sprite.
void SpritesNamed(const Json& j, std::set<std::string>& out) {
    // Walks the document recursively. Only strings that begin with "sprites/" count, and the set
    // keeps one copy of a sprite that several screens use.
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s.starts_with("sprites/"))
            out.insert(s);
    } else if (j.is_structured()) {
        // Iterating a JSON object this way yields its values, not its keys, so a key that looks
        // like a sprite path is not collected.
        for (const auto& v : j)
            SpritesNamed(v, out);
    }
}

// Works in two passes: first gather the sprite names from all documents outside levels/ and
// sprites/, then load each name once. A sprite file that no document names is not looked at here.
TEST_F(Content, EverySpriteTheScreensNameIsAPicture) {
    std::set<std::string> sprites;
    for (const std::string& path : Resources::ListFolder("")) {
        if (!path.starts_with("levels/") && !path.starts_with("sprites/"))
            SpritesNamed(Resources::ReadJson(path), sprites);
    }
    ASSERT_GT(sprites.size(), 20u);
    for (const std::string& path : sprites) {
        SCOPED_TRACE(path);
        LogCapture log;
        auto* t = Resources::Load<Texture>(path);
        ASSERT_NE(t, nullptr);
        // A picture has drawn shapes or image data. A texture with neither still loads, so the
        // null check above would not notice it.
        EXPECT_TRUE(!t->shapes.empty() || !t->image.empty()) << "a plain colour, not a picture";
        // Warnings count as failures here too, which is stricter than EveryFileLoads, where only
        // errors do.
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
    }
}

// Checks the build list and the level catalogue against each other in both directions, so a level
// added to one and forgotten in the other fails. Each car needs a template with a PlayerController
// on its root object.
TEST_F(Content, EveryCatalogueLevelAndCarIsThere) {
    auto* levels = Wrenfold::Brimstack::LevelSystem::LevelList::Instance();
    auto* cars = Wrenfold::Brimstack::Shop::CarList::Instance();
    ASSERT_GT(cars->carDates.size(), 0u);
    for (const auto& c : cars->carDates) {
        // This must be an ASSERT, since the next line goes through carPrefab.
        ASSERT_TRUE(c.carPrefab) << c.carName;
        EXPECT_NE(c.carPrefab->GetComponent<Wrenfold::Brimstack::PlayerController>(), nullptr) << c.carName;
    }
    // Scenes the build list names exist.
    // The boot scene comes first; every other scene of the build list is a catalogue level.
    Json build = Resources::ReadJson("scenes/BuildList");
    ASSERT_FALSE(build["scenes"].empty());
    EXPECT_EQ(build["scenes"][0], "Boot");
    for (std::size_t i = 0; i < build["scenes"].size(); ++i) {
        std::string name = build["scenes"][i].get<std::string>();
        EXPECT_TRUE(Resources::Resolve("scenes/" + name).has_value());
        // Entry 0 is Boot, which is not looked up in the catalogue. For the rest, a negative index
        // from GetLevelIndex is the failure.
        if (i > 0) {
            EXPECT_GE(levels->GetLevelIndex(name), 0) << name;
        }
    }
    // And the other way: every catalogue level has its scene, and the build list names it (a stored
    // current level must always load).
    for (int i = 0; i < levels->LevelsCount(); ++i) {
        std::string name = levels->GetLevelName(i);
        EXPECT_TRUE(Resources::Resolve("scenes/" + name).has_value()) << name << " has no scene";
        EXPECT_NE(std::find(build["scenes"].begin(), build["scenes"].end(), name), build["scenes"].end())
            << name << " is not in the build list";
    }
}

// Rivals must read as rivals: the race cars' paint differs clearly from the paint of every car a player
// may drive.
TEST_F(Content, RivalsAreAColourNoPlayerCarHas) {
    // Takes the first entry of the material's "colors" list as the paint, red, green and blue
    // only. If a material gets another colour placed before its paint, this compares the wrong
    // one.
    auto paint = [](const std::string& material) {
        Json doc = Resources::ReadJson(material);
        const Json& v = doc["colors"][0]["value"];
        return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    };
    const Vec3 rival = paint("materials/cars/RaceCar");
    for (const char* player : {"materials/car/Paint", "materials/car/PickupPaint", "materials/car/BuggyPaint",
                               "materials/car/MusclePaint"}) {
        // Straight-line distance between the two RGB colours. Channels that each differ by 0.26
        // give about 0.4503 and just pass, while a difference of 0.3 in one channel alone fails. A
        // new player car's paint has to be added to the list above to be compared.
        EXPECT_GT(glm::distance(rival, paint(player)), 0.45f) << player;
    }
}

TEST_F(Content, Level1HasWhatTheLevelManagerExpects) {
    ASSERT_TRUE(rt.LoadScene("Level_1"));
    auto* lm = Wrenfold::Brimstack::Manager::LevelManager::Instance();
    // An ASSERT, because the checks below go through lm.
    ASSERT_NE(lm, nullptr);
    EXPECT_NE(lm->PlayerController(), nullptr);
    EXPECT_GE(lm->checkPoints.size(), 5u);
    for (const auto& c : lm->checkPoints)
        EXPECT_TRUE(c);
    EXPECT_FALSE(FindObjectsWithTag("Road").empty());
    EXPECT_FALSE(FindObjectsWithTag("plane").empty()) << "water the car is respawned from";
    EXPECT_GT(lm->distance, 500.0f);
}

// The budget is worked out from whatever scene is active, so each level is loaded before it is
// measured. The second half starves Level_1 to show that Lasts() can also say no.
TEST_F(Content, EveryLevelsFuelLastsTheRouteAndAShortBudgetIsRefused) {
    using Wrenfold::Brimstack::LevelSystem::FuelBudget;
    Json build = Resources::ReadJson("scenes/BuildList");
    int levels = 0;
    for (const auto& name : build["scenes"]) {
        ASSERT_TRUE(rt.LoadScene(name.get<std::string>())) << name;
        // Only scenes with a LevelManager are levels. The count after the loop makes sure that
        // this skip has not passed over nearly everything.
        if (!Wrenfold::Brimstack::Manager::LevelManager::Instance())
            continue;  // menus and the like
        FuelBudget b = FuelBudget::OfActiveScene();
        EXPECT_GT(b.routeLength, 500) << name;
        EXPECT_TRUE(b.Lasts()) << name << ": " << b.Describe();
        ++levels;
    }
    EXPECT_GE(levels, 2);
    // Level_1 with cans that refill the default share only: the fuel cannot last.
    ASSERT_TRUE(rt.LoadScene("Level_1"));
    // Changes only the cans of the loaded scene. The level is loaded again just before, so the
    // loop's last scene plays no part in the result.
    for (auto* can : FindObjectsOfType<Wrenfold::Brimstack::JerryCan>())
        can->increaseFactor = 0.025f;
    FuelBudget starved = FuelBudget::OfActiveScene();
    EXPECT_FALSE(starved.Lasts()) << starved.Describe();
    // The cans are still counted, so the refusal comes from how little each one refills and not
    // from cans that were not found.
    EXPECT_GT(starved.cans, 10);
}

// The themes' landmarks and the police levels' staging are looks only: nothing under them collides, and
// every landmark stands clear of the road (the runs stay as they were). Each theme has its own.
TEST_F(Content, LandmarksAndPoliceStagingAreLooksOnlyAndClearOfTheRoad) {
    using Wrenfold::Brimstack::Manager::LevelManager;
    // The exact set of landmark kinds for each theme. A new LevelType needs an entry here, because
    // wanted.at() throws for a type that is missing.
    const std::map<::LevelType, std::set<std::string>> wanted = {{::LevelType::Sea, {"Ship", "SharkFins"}},
                                                                 {::LevelType::Forest, {"Railway"}},
                                                                 {::LevelType::Desert, {"Mesa"}}};
    Json build = Resources::ReadJson("scenes/BuildList");
    int levels = 0, police = 0;
    for (const auto& entry : build["scenes"]) {
        const std::string name = entry.get<std::string>();
        ASSERT_TRUE(rt.LoadScene(name)) << name;
        LevelManager* lm = LevelManager::Instance();
        if (!lm)
            continue;
        SCOPED_TRACE(name);
        ++levels;
        GameObject* marks = rt.ActiveScene().Find("Landmarks");
        ASSERT_NE(marks, nullptr);
        EXPECT_TRUE(marks->GetComponentsInChildren<Collider>(true).empty());
        // The road as a cloud of points: the collider mesh vertices of every object tagged Road,
        // moved into world space so they can be compared with landmark positions.
        std::vector<Vec3> road;
        for (GameObject* r : FindObjectsWithTag("Road"))
            if (auto* mc = r->GetComponent<MeshCollider>(); mc && mc->sharedMesh())
                for (const Vec3& v : mc->sharedMesh()->vertices())
                    road.push_back(r->transform().TransformPoint(v));
        // Without road points every landmark would keep the starting distance of 1e9 and pass as
        // clear of the road.
        ASSERT_FALSE(road.empty());
        std::set<std::string> kinds;
        for (int i = 0; i < marks->transform().childCount(); ++i) {
            Transform* t = marks->transform().GetChild(i);
            // The kind is the name up to the first underscore, so "Ship_2" counts as "Ship". A
            // name without an underscore is taken whole.
            std::string kind = t->gameObject()->name().substr(0, t->gameObject()->name().find('_'));
            kinds.insert(kind);
            const Vec3 at = t->position();
            float nearest = 1e9f;
            for (const Vec3& v : road)
                nearest = std::min(nearest, glm::length(Vec2(v.x - at.x, v.z - at.z)));
            // A railway's group sits at the middle of its ring; the ring keeps its own distance.
            if (kind != "Railway") {
                EXPECT_GT(nearest, 5.0f) << t->gameObject()->name() << " stands on the road";
            }
        }
        // The sets must be equal, so a missing landmark fails, and so does one that belongs to
        // another theme.
        EXPECT_EQ(kinds, wanted.at(lm->LevelData().levelType));
        if (lm->LevelData().policeLevel) {
            ++police;
            auto helis = FindObjectsOfType<Helicopter>();
            bool flying = false;
            // Other helicopters are passed over. Only those named PoliceHelicopter... must be free
            // of colliders, and at least one must exist.
            for (Helicopter* h : helis)
                if (h->gameObject()->name().starts_with("PoliceHelicopter")) {
                    flying = true;
                    EXPECT_TRUE(h->gameObject()->GetComponentsInChildren<Collider>(true).empty());
                }
            EXPECT_TRUE(flying) << "a police helicopter over the crossroad";
            int cars = 0;
            // Adds one for each light whose direct parent has a name starting with PoliceCar. The
            // light must therefore sit right under the car's object, not deeper.
            for (Plolicelight* l : FindObjectsOfType<Plolicelight>())
                cars += l->gameObject()->transform().parent()->gameObject()->name().starts_with("PoliceCar");
            EXPECT_GE(cars, 3) << "police cars with their light bars";
        }
    }
    // Exact counts, so adding or removing a level or a police level means changing them here. The
    // checkpoint test below expects the same 20 levels.
    EXPECT_EQ(levels, 20);
    EXPECT_EQ(police, 3);
}

// A car put back at a checkpoint starts from rest, heading along the road: no checkpoint of a level (the
// first is its start) sits on or within 30 m before an obstacle on the road, nor within 60 m before a
// jump ramp, where the car would have no run-up; else a lost car would meet it again and again.
TEST_F(Content, NoCheckpointSitsOnOrJustBeforeAnObstacle) {
    using namespace Wrenfold::Brimstack;
    Json build = Resources::ReadJson("scenes/BuildList");
    int levels = 0;
    std::size_t checked = 0;
    for (const auto& entry : build["scenes"]) {
        const std::string name = entry.get<std::string>();
        ASSERT_TRUE(rt.LoadScene(name)) << name;
        Manager::LevelManager* lm = Manager::LevelManager::Instance();
        if (!lm)
            continue;
        ++levels;
        SCOPED_TRACE(name);
        // What lies on the road, and how far before it a checkpoint must stay.
        struct Obstacle {
            std::string name;
            Vec3 at;
            // Metres before the obstacle's own position in which no checkpoint may sit. The
            // position is often the object's middle, so long objects get a larger value to cover
            // the part in front of it.
            float before;
        };
        std::vector<Obstacle> obstacles;
        // Copies the name and position out of the component, so the list does not depend on the
        // component afterwards.
        auto add = [&](Component* c, float before) {
            obstacles.push_back({c->gameObject()->name(), c->transform()->position(), before});
        };
        for (auto* c : FindObjectsOfType<Objects::Cone>())
            add(c, 30);
        for (auto* c : FindObjectsOfType<Project::Codes::Scripts::Core::Damageable>())
            add(c, 30);
        for (auto* c : FindObjectsOfType<Core::CollisionEffects>())
            add(c, 30);
        for (auto* c : FindObjectsOfType<Objects::Mud>())
            add(c, 35);
        for (auto* c : FindObjectsOfType<Objects::DeadStickman>())
            add(c, 30);
        for (auto* c : FindObjectsOfType<Objects::Stickman>())
            add(c, 30);
        for (auto* c : FindObjectsOfType<Objects::RailRoadBlocker>())
            add(c, 40);
        for (auto* c : FindObjectsOfType<Objects::Ramp>())
            add(c, 67);  // the ramp's middle, 7 m past its foot
        // Rivals are left out by the raceCar flag; the other AI cars count at the place where they
        // stand when the scene has loaded.
        for (auto* c : FindObjectsOfType<AIController>())
            if (!c->raceCar)
                add(c, 30);  // a traffic car parked where its route starts
        checked += obstacles.size();
        // Starts at 1, so checkPoints[0], the level's start, is not measured.
        for (std::size_t i = 1; i < lm->checkPoints.size(); ++i) {
            Manager::CheckPoint* cp = lm->checkPoints[i].get();
            ASSERT_NE(cp, nullptr);
            const Transform& t = *cp->transform();
            Vec3 fwd = t.forward(), right = t.right();
            // Flattened to the ground and brought back to length 1, so the dot products below are
            // metres along and across even when the checkpoint is tilted on a slope. The forward
            // direction must not point straight up or down, since a zero vector cannot be
            // normalized.
            fwd.y = right.y = 0;
            fwd = glm::normalize(fwd);
            right = glm::normalize(right);
            const float half = cp->GetComponent<BoxCollider>()->size().x / 2;  // the road's width and a metre
            for (const Obstacle& o : obstacles) {
                Vec3 v = o.at - t.position();
                // Splits the offset to the obstacle into metres ahead and metres to the side,
                // along the checkpoint's straight heading; a bend in the road is not followed.
                float along = glm::dot(v, fwd), across = glm::dot(v, right);
                // With half at 6, a cone 20 m ahead and 2 m to the side fails, since 20 lies
                // between -3 and 30 and 2 is below 6. At 31 m ahead, 4 m behind or 7 m to the side
                // it passes. The -3 catches an obstacle the checkpoint practically sits on.
                EXPECT_FALSE(along > -3 && along < o.before && std::abs(across) < half)
                    << cp->gameObject()->name() << " lies " << along << " m before " << o.name << " ("
                    << across << " m across)";
            }
        }
    }
    EXPECT_EQ(levels, 20);
    EXPECT_GT(checked, 100u) << "obstacles looked at";
}

TEST_F(Content, EveryCatalogueLevelPassesTheChecker) {
    InstallGameRuntime(rt);
    // Each problem becomes a failure of its own, so one run lists them all instead of stopping at
    // the first.
    for (const std::string& problem : Wrenfold::Brimstack::LevelSystem::LevelChecker::CheckCatalogue())
        ADD_FAILURE() << problem;
}

// Each broken case is a shipped level with one fault put in after loading; the checker names it.
TEST_F(Content, TheCheckerRefusesBrokenLevels) {
    using Wrenfold::Brimstack::LevelSystem::LevelChecker;
    InstallGameRuntime(rt);
    auto* levels = Wrenfold::Brimstack::LevelSystem::LevelList::Instance();
    struct Case {
        const char* name;
        const char* scene;
        // When this differs from the scene, the mismatch itself is the fault and breakIt does
        // nothing.
        const char* asLevel;  // the catalogue entry it is checked against
        std::function<void()> breakIt;
        const char* expected;
    };
    // Looks the coin up when it is called, because every case loads its scene again and a pointer
    // taken earlier would belong to objects of a former scene. The index must be below the number
    // of coins in the level.
    auto coin = [](int i) { return FindObjectsOfType<Wrenfold::Brimstack::Coin>()[i]->transform(); };
    const Case cases[] = {
        {"an ordinary level listed as a race", "Level_3", "Level_6", [] {}, "racingLevel is set"},
        {"a race listed as ordinary", "Level_6", "Level_3", [] {}, "racingLevel is not set"},
        {"a bonus level listed as ordinary", "Level_4", "Level_3", [] {}, "bonusLevel is not set"},
        {"a level listed as police without the police scene", "Level_3", "Level_7", [] {}, "police scene"},
        {"a bonus level whose finish strip is hidden", "Level_4", "Level_4",
         [] { FindObject("Finale/ScorePadRow/FinishStrip")->SetActive(false); }, "finish strip"},
        {"cans that refill too little", "Level_3", "Level_3",
         [] {
             for (auto* can : FindObjectsOfType<Wrenfold::Brimstack::JerryCan>())
                 can->increaseFactor = 0.05f;
         },
         "fuel cannot last"},
        {"a coin sunk into the road", "Level_3", "Level_3",
         [&] { coin(3)->SetPosition(coin(3)->position() - Vec3(0, 1, 0)); }, "sinks"},
        {"a coin floating high", "Level_3", "Level_3",
         [&] { coin(5)->SetPosition(coin(5)->position() + Vec3(0, 8, 0)); }, "floats"},
        {"a coin off the road", "Level_3", "Level_3",
         [&] { coin(7)->SetPosition(coin(7)->position() + Vec3(40, 0, 0)); }, "off the road"},
        {"a waypoint off the road", "Level_6", "Level_6",
         [] {
             Transform& wp = FindObject("Routes/RaceC/WP_12")->transform();
             wp.SetPosition(wp.position() + Vec3(30, 0, 0));
         },
         "WP_12 of Rival_1 leaves the road"},
        {"set pieces without their triggers", "Level_3", "Level_3",
         [] {
             // The Activators stay in the scene but no longer switch anything on, which leaves the
             // set pieces without a trigger.
             for (auto* a : FindObjectsOfType<Wrenfold::Brimstack::Core::Activator>())
                 a->objects.clear();
         },
         "has no activation trigger"},
        {"a level whose finale was removed", "Level_3", "Level_3", [] { Destroy(*FindObject("Finale")); },
         "cannot be won: it has no final ramp"},
        {"a second player car", "Level_3", "Level_3",
         [] {
             GameObject* car =
                 Wrenfold::Brimstack::Manager::LevelManager::Instance()->PlayerController()->gameObject();
             // Copies the player car 30 m further along z, so the scene holds two cars with a
             // PlayerController.
             Instantiate(*car, car->transform().position() + Vec3(0, 0, 30), car->transform().rotation());
         },
         "2 player cars"},
        {"a score pad of two billion", "Level_3", "Level_3",
         [] {
             FindObjectsOfType<Wrenfold::Brimstack::Environment::ScorePad>(true)[2]->score = 2'000'000'000;
         },
         "awards 2000000000, outside 0 .. 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading again undoes what the previous case broke, so the faults do not pile up although
        // many cases share Level_3.
        ASSERT_TRUE(rt.LoadScene(c.scene));
        c.breakIt();
        auto problems = LevelChecker::Check(levels->GetLevelData(levels->GetLevelIndex(c.asLevel)));
        // One match among the problems is enough, since a single fault may bring up other problems
        // as well. The text is only part of the message, so the wording around it may change.
        bool named = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(c.expected) != std::string::npos;
        });
        EXPECT_TRUE(named) << "expected '" << c.expected << "' among " << problems.size() << " problems"
                           << (problems.empty() ? "" : ", first: " + problems[0]);
    }
}

// Catalogues the game cannot use, each in a copy of the content with one catalogue file replaced (or
// removed): the checker names the fault instead of checking the empty catalogue put in its place.
TEST_F(Content, TheCheckerRefusesCataloguesTheGameCannotUse) {
    using Wrenfold::Brimstack::LevelSystem::LevelChecker;
    const std::filesystem::path shipped = BRIM_CONTENT_DIR;
    // Read once as text and then varied per case; the shipped files themselves are not written to.
    const std::string levels = ReadJsonText(shipped / "ScriptableObjects/LevelList.json");
    const std::string cars = ReadJsonText(shipped / "ScriptableObjects/CarList.json");
    // Takes the text by value and changes the first match only, so one level or car is broken and
    // the rest stay as shipped. If the piece is not there, the EXPECT reports it and the text
    // comes back unchanged, which shows that the catalogue's spelling or spacing has moved on.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        const char* file;
        std::string text;  // empty: the file is removed
        const char* expected;
    };
    const Case cases[] = {
        {"a malformed level list", "LevelList.json", levels.substr(0, levels.size() / 2), "LevelList"},
        {"a level of an unknown type", "LevelList.json", replaced(levels, "\"Sea\"", "\"Moon\""), "Moon"},
        {"a flag that is not a bool", "LevelList.json",
         replaced(levels, "\"bonusLevel\": false", "\"bonusLevel\": \"yes\""), "bonusLevel"},
        {"an empty level list", "LevelList.json", R"({"kind": "asset", "type": "LevelList", "levels": []})",
         "the level catalogue lists no levels"},
        {"no level list at all", "LevelList.json", "", "there is no level catalogue"},
        {"an empty car list", "CarList.json", R"({"kind": "asset", "type": "CarList", "carDates": []})",
         "the car catalogue lists no cars"},
        {"a car template that does not exist", "CarList.json",
         replaced(cars, "templates/cars/Pickup", "templates/cars/NoSuchCar"), "NoSuchCar"},
        {"a car template that is no car", "CarList.json",
         replaced(cars, "templates/cars/Pickup", "templates/objects/Coin"),
         "'Pickup': its template has no PlayerController"},
        {"a car named twice", "CarList.json", replaced(cars, "\"Buggy\"", "\"Pickup\""),
         "lists 'Pickup' twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brimtest::TempDir dir;
        // Everything the catalogues refer to (not the level scenes), copied: a link would leave content/.
        for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
            std::string name = entry.path().filename().string();
            // Leaving out the scenes is possible because the check below is CheckCatalogueAssets,
            // not CheckCatalogue, which is run on the full content elsewhere.
            if (name != "scenes" && name != "levels")
                std::filesystem::copy(entry.path(), dir / name, std::filesystem::copy_options::recursive);
        }
        std::filesystem::path broken = dir / "ScriptableObjects" / c.file;
        // The copied catalogue is removed in every case. With an empty text nothing is written in
        // its place, which gives the "no level list at all" case.
        std::filesystem::remove(broken);
        if (!c.text.empty())
            std::ofstream(broken) << c.text;
        // Has to come before the new Runtime loads anything, and the root is set back only after
        // that Runtime is gone, so it never reads from two different contents.
        Resources::SetRoot(dir.path());
        std::vector<std::string> problems;
        {
            Runtime fresh;  // assets are cached per runtime: this one reads the copy
            InstallGameRuntime(fresh);
            LogCapture quiet;
            problems = LevelChecker::CheckCatalogueAssets();
        }
        Resources::SetRoot(shipped);
        bool named = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(c.expected) != std::string::npos;
        });
        EXPECT_TRUE(named) << "expected '" << c.expected << "' among " << problems.size() << " problems"
                           << (problems.empty() ? "" : ", first: " + problems[0]);
    }
    // The counterpart to the cases: with the root back on the shipped content the same check must
    // find nothing. A checker that complained about every catalogue could otherwise satisfy the
    // loop above.
    EXPECT_TRUE(LevelChecker::CheckCatalogueAssets().empty()) << "the shipped catalogues are sound";
}

}  // namespace
