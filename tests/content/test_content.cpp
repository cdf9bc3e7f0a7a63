// The content checker: every scene, template and asset the game ships loads without an error, and
// the references the code relies on resolve.
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/fx/Material.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/levels/FuelBudget.h"
#include "game/levels/LevelList.h"
#include "game/manager/LevelManager.h"
#include "game/objects/JerryCan.h"
#include "game/shop/CarList.h"
#include "game/vehicle/PlayerController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace engine;

namespace {

class Content : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings::Install(std::make_unique<MemorySettingsStore>());
        Resources::SetRoot(BRIM_CONTENT_DIR);
        RegisterGameTypes();
        InstallGameRuntime(rt);
    }
    Runtime rt;
};

TEST_F(Content, EveryFileLoads) {
    int checked = 0;
    for (const std::string& path : Resources::ListFolder("")) {
        if (path.starts_with("levels/"))
            continue;  // level builder input, not game content
        Json doc = Resources::ReadJson(path);
        std::string kind = doc.value("kind", "");
        SCOPED_TRACE(path);
        if (kind == "scene") {
            Scene scene(path);
            EXPECT_NO_THROW(SceneFile::Read(doc, scene, path)) << path;
        } else if (kind == "buildlist" || kind == "physics-settings") {
            continue;  // read by the runtime and the level builder, not assets
        } else {
            LogCapture log;
            EXPECT_NE(Resources::LoadAsset(path), nullptr) << path;
            EXPECT_EQ(log.Count(LogLevel::Error), 0)
                << path << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
        }
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// Every string in a content document that names a sprite.
void SpritesNamed(const Json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s.starts_with("sprites/"))
            out.insert(s);
    } else if (j.is_structured()) {
        for (const auto& v : j)
            SpritesNamed(v, out);
    }
}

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
        EXPECT_TRUE(!t->shapes.empty() || !t->image.empty()) << "a plain colour, not a picture";
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
    }
}

TEST_F(Content, EveryCatalogueLevelAndCarIsThere) {
    auto* levels = Wrenfold::Brimstack::LevelSystem::LevelList::Instance();
    auto* cars = Wrenfold::Brimstack::Shop::CarList::Instance();
    ASSERT_GT(cars->carDates.size(), 0u);
    for (const auto& c : cars->carDates) {
        ASSERT_TRUE(c.carPrefab) << c.carName;
        EXPECT_NE(c.carPrefab->GetComponent<Wrenfold::Brimstack::PlayerController>(), nullptr) << c.carName;
    }
    // Scenes the build list names exist; catalogue levels without a scene yet are listed for the
    // content issues that build them.
    // The boot scene comes first; every other scene of the build list is a catalogue level.
    Json build = Resources::ReadJson("scenes/BuildList");
    ASSERT_FALSE(build["scenes"].empty());
    EXPECT_EQ(build["scenes"][0], "Boot");
    for (std::size_t i = 0; i < build["scenes"].size(); ++i) {
        std::string name = build["scenes"][i].get<std::string>();
        EXPECT_TRUE(Resources::Resolve("scenes/" + name).has_value());
        if (i > 0) {
            EXPECT_GE(levels->GetLevelIndex(name), 0) << name;
        }
    }
}

TEST_F(Content, Level1HasWhatTheLevelManagerExpects) {
    ASSERT_TRUE(rt.LoadScene("Level_1"));
    auto* lm = Wrenfold::Brimstack::Manager::LevelManager::Instance();
    ASSERT_NE(lm, nullptr);
    EXPECT_NE(lm->PlayerController(), nullptr);
    EXPECT_GE(lm->checkPoints.size(), 5u);
    for (const auto& c : lm->checkPoints)
        EXPECT_TRUE(c);
    EXPECT_FALSE(FindObjectsWithTag("Road").empty());
    EXPECT_FALSE(FindObjectsWithTag("plane").empty()) << "water the car is respawned from";
    EXPECT_GT(lm->distance, 500.0f);
}

TEST_F(Content, EveryLevelsFuelLastsTheRouteAndAShortBudgetIsRefused) {
    using Wrenfold::Brimstack::LevelSystem::FuelBudget;
    Json build = Resources::ReadJson("scenes/BuildList");
    int levels = 0;
    for (const auto& name : build["scenes"]) {
        ASSERT_TRUE(rt.LoadScene(name.get<std::string>())) << name;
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
    for (auto* can : FindObjectsOfType<Wrenfold::Brimstack::JerryCan>())
        can->increaseFactor = 0.025f;
    FuelBudget starved = FuelBudget::OfActiveScene();
    EXPECT_FALSE(starved.Lasts()) << starved.Describe();
    EXPECT_GT(starved.cans, 10);
}

}  // namespace
