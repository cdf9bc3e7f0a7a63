// The level and car catalogues and the asset singleton behind them.
#include "engine/core/Engine.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/levels/LevelList.h"
#include "game/shop/CarList.h"

#include <gtest/gtest.h>

using namespace engine;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Shop::CarList;

namespace {

// Gives every test its own Runtime and an empty in-memory settings store, so an index or car name
// stored by one test cannot reach the next. Tests that build a list by hand do not read the
// content root; the singleton tests do.
class Catalogues : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings::Install(std::make_unique<MemorySettingsStore>());
        RegisterGameTypes();
        Resources::SetRoot(BRIM_CONTENT_DIR);
    }
    Runtime rt;
};

// Appends n Sea levels named from Level_1, then flags some of them. The bonus and police numbers
// are zero-based positions, so 2 marks "Level_3"; each must be below the list's size, since the
// indexing is unchecked.
void Fill(LevelList& l, int n, std::initializer_list<int> bonus = {},
          std::initializer_list<int> police = {}) {
    for (int i = 0; i < n; ++i)
        l.levels.push_back({"Level_" + std::to_string(i + 1), false, false, false, false, LevelType::Sea});
    for (int b : bonus)
        l.levels[static_cast<std::size_t>(b)].bonusLevel = true;
    for (int p : police)
        l.levels[static_cast<std::size_t>(p)].policeLevel = true;
}

TEST_F(Catalogues, LevelIndexWrapsAndIsStored) {
    LevelList l;
    Fill(l, 5);
    Settings::SetInt("LevelListIndex", 4);
    // The last of five levels is index 4, so the step to 5 wraps to 0, and the wrapped value is
    // also what gets stored.
    EXPECT_EQ(l.IncreaseLevelIndex(), 0);
    EXPECT_EQ(Settings::GetInt("LevelListIndex", -1), 0);
    Settings::SetInt("LevelListIndex", 12);  // levels were removed from the list since
    // 12 modulo 5 levels is 2; the level number checked next is one-based, hence 3.
    EXPECT_EQ(l.SetIndex(l.Index()), 2);
    EXPECT_EQ(l.GetCurrentLevelNumber(), 3);
    EXPECT_EQ(l.SetIndex(-1), 4) << "a negative index wraps into the list as well";
    LevelList empty;
    EXPECT_EQ(empty.SetIndex(7), 7) << "an empty list leaves the index as it is";
}

TEST_F(Catalogues, LevelLookups) {
    LevelList l;
    Fill(l, 6, {2}, {4});
    EXPECT_EQ(l.GetLevelIndex("Level_3"), 2);
    EXPECT_EQ(l.GetLevelIndex("level_3"), -1) << "case matters";
    EXPECT_EQ(l.FindFirstBonusLevelIndex(0), 2);
    // The search runs forward from the given index and does not wrap: starting at 3 it has already
    // passed the bonus level at 2.
    EXPECT_EQ(l.FindFirstBonusLevelIndex(3), -1);
    EXPECT_EQ(l.FindFirstPoliceLevelIndex(0), 4);
    // Unlike the bonus search, a miss here is not -1, so a caller has to compare the result with
    // the level count before indexing.
    EXPECT_EQ(l.FindFirstPoliceLevelIndex(5), 6) << "none found gives the level count";
    LogCapture log;
    EXPECT_EQ(l.GetLevelName(9), "");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "outside the level list"));
}

TEST_F(Catalogues, ShippedCatalogueLoadsThroughTheSingleton) {
    LevelList* list = LevelList::Instance();
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->LevelsCount(), 20);
    EXPECT_EQ(list->GetLevelName(0), "Level_1");
    EXPECT_EQ(LevelList::Instance(), list) << "cached";
}

TEST_F(Catalogues, MissingAssetIsMadeAtRunTimeWithAWarning) {
    // Has to come before the first Instance() call, because a list already cached from the shipped
    // content would be returned instead.
    Resources::SetRoot(std::string(BRIM_TEST_DATA) + "/empty-content");
    LogCapture log;
    LevelList* list = LevelList::Instance();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->LevelsCount(), 0);
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning,
                     "The scriptable singleton of type Wrenfold::Brimstack::LevelSystem::LevelList is not "
                     "found, default instance was created in runtime"));
}

void Fill(CarList& c, std::initializer_list<std::pair<const char*, int>> cars) {
    for (auto& [name, level] : cars)
        c.carDates.push_back({name, {}, level});
}

TEST_F(Catalogues, CarOffersFollowIntroductionLevels) {
    CarList c;
    Fill(c, {{"A", 0}, {"B", 5}, {"C", 10}});
    struct Case {
        int level;
        const char* next;
        const char* before;
    };
    // The next car is the one with the lowest introduction level at or above the given level, so 5
    // still offers B while 6 moves on to C. Past the last introduction, 11 wraps to A, and the car
    // before A is C.
    for (Case k : {Case{3, "B", "A"}, Case{5, "B", "A"}, Case{6, "C", "B"}, Case{11, "A", "C"}}) {
        EXPECT_EQ(c.GetNextCarData(k.level).carName, k.next) << k.level;
        EXPECT_EQ(c.GetBeforeCarData(k.level).carName, k.before) << k.level;
    }
    CarList same;
    Fill(same, {{"A", 0}, {"B", 4}, {"C", 4}});
    EXPECT_EQ(same.GetNextCarData(1).carName, "B") << "equal introduction levels: the earlier entry";
    EXPECT_EQ(c.GetLevelCarData(10)->carName, "C");
    // This lookup needs an exact introduction level and returns null otherwise, so callers must
    // check the pointer.
    EXPECT_EQ(c.GetLevelCarData(7), nullptr);
}

// A stored name that is no car of the list is not echoed while the first car is driven: the first car
// is the selection, with one warning naming the key; the stored name is kept.
TEST_F(Catalogues, SelectedCarDefaultsToTheFirstAlsoForAStaleName) {
    CarList c;
    Fill(c, {{"A", 0}, {"B", 5}});
    EXPECT_EQ(c.SelectedCar(), "A");
    c.SetSelectedCar("B");
    EXPECT_EQ(c.SelectedCar(), "B");
    c.SetSelectedCar("Gone");
    engine::LogCapture log;
    EXPECT_EQ(c.SelectedCar(), "A");
    EXPECT_EQ(c.SelectedCar(), "A");
    EXPECT_EQ(c.GetSelectedCarData().carName, "A");
    // Three lookups ran inside the capture, so a count of 1 shows that the warning is not repeated
    // on each read.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"SelectedCarKeyName\""));
    EXPECT_EQ(Settings::GetString("SelectedCarKeyName"), "Gone");
}

}  // namespace
