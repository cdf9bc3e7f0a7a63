// The level manager's state machine, route progress, respawn, and the win and lose sequences, on a
// straight test road with checkpoints every 50 m.
#include "LevelFixture.h"

#include "game/levels/LevelList.h"
#include "game/shop/CarList.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/LoseMenu.h"
#include "game/ui/WinMenu.h"

using namespace engine;
using Wrenfold::Brimstack::UI::ChestMenu;
using Wrenfold::Brimstack::UI::InGameMenu;
using Wrenfold::Brimstack::UI::LoseMenu;
using Wrenfold::Brimstack::UI::WinMenu;

namespace {

// Steps a level manager frame by frame on a small road, with the tests standing in for the player
// and the triggers: they set its state or call its checkpoint, finish and stop methods, then run
// frames until it moves on. Outcomes are read from the level, the car, the stored settings and the
// recorded analytics events. Tests that expect a menu must first put its template on the level.
// The score and catalogue tests at the end use the base fixture, because each loads a scene under
// a level name of its own.
class LevelFlow : public LevelFixture {
  protected:
    // The override hides the base SetUp, so it has to call it itself before loading. The road
    // plays under the catalogue name Level_1, which is why the tests expect level number 0 and a
    // burn rate of 1.
    void SetUp() override {
        LevelFixture::SetUp();
        Load("test/LevelFlow", "Level_1");
    }
    void StartPlaying() {
        Level().currentState = State::Playing;  // what the steering controller does at the first touch
        // Setting the state only changes the field; the manager notices the start on its next
        // frame.
        Frames(1);
    }
};

TEST_F(LevelFlow, IdleUntilTheFirstTouchThenStartsOnce) {
    ASSERT_NE(LevelManager::Instance(), nullptr);
    Frames(120);
    EXPECT_EQ(Level().currentState, State::Idle);
    EXPECT_TRUE(AnalyticsNames().empty());
    StartPlaying();
    // The further frames give a repeated start the chance to show: the lists below must still hold
    // one event each.
    Frames(60);
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_started level_number=0"}));
    EXPECT_EQ(AttributionNames(), (std::vector<std::string>{"level_start af_level=0"}));
    EXPECT_EQ(Level().LevelData().levelName, "Level_1");
    EXPECT_EQ(Player().burnRate, 1.0f);
}

TEST_F(LevelFlow, CheckpointRulesAndRouteProgress) {
    // Starts at a value that progress never takes, so the 0 expected below proves that the event
    // was raised.
    float progress = -1;
    Level().OnProgressChange.Subscribe([&](float p) { progress = p; });
    // 12 checkpoints 50 m apart have 11 gaps, which makes 550 m.
    EXPECT_NEAR(Level().distance, 550.0f, 1.0f) << "sum of the gaps between the 12 checkpoints";
    Frames(1);
    EXPECT_EQ(progress, 0.0f) << "no checkpoint accepted yet";
    Level().OnPlayerEnterCheckPoint(Check(0));
    EXPECT_FALSE(Level().lastCheckPoint) << "checkpoint 0 is never accepted";
    Level().OnPlayerEnterCheckPoint(Check(2));
    EXPECT_EQ(Level().lastCheckPoint.get(), Check(2));
    EXPECT_EQ(Level().lastDistance, 0.0f) << "the first accepted checkpoint adds nothing";
    Level().OnPlayerEnterCheckPoint(Check(1));
    EXPECT_EQ(Level().lastCheckPoint.get(), Check(2)) << "an earlier checkpoint is ignored";
    // Checkpoint 3 is skipped, yet its stretch still counts: from 2 to 4 are two gaps of 50 m, so
    // 100 m.
    Level().OnPlayerEnterCheckPoint(Check(4));
    EXPECT_NEAR(Level().lastDistance, 100.0f, 0.5f);
    Player().transform()->SetPosition(Check(4)->transform()->position() + Vec3(0, 0, 25));
    Frames(1);
    EXPECT_NEAR(progress, (100.0f + Level().distanceToLastCheckPoint) / 550.0f, 1e-4f);
    // The checkpoints alone would give 100 / 550, about 0.18. With the car about 25 m further on
    // it is 125 / 550, about 0.23, so passing 0.2 shows that the way beyond the last checkpoint
    // counts.
    EXPECT_GT(progress, 0.2f);
}

TEST_F(LevelFlow, FallBelowTheKillHeightRespawnsAtTheLastCheckpoint) {
    StartPlaying();
    Level().OnPlayerEnterCheckPoint(Check(3));
    int respawns = 0;
    Level().OnRespawn.Subscribe([&] { ++respawns; });
    // One unit below the limit is enough. The fall is noticed and the car put back within the
    // single frame that follows, and the respawn must be announced exactly once.
    Player().transform()->SetPosition({5, Level().YKillZone - 1, 200});
    Frames(1);
    EXPECT_EQ(respawns, 1);
    EXPECT_LT(glm::distance(Player().transform()->position(), Check(3)->transform()->position()), 0.5f);
    EXPECT_EQ(Level().currentState, State::Playing);
    EXPECT_LT(glm::length(Player().CarBody()->velocity()), 0.01f) << "the respawn zeroes the velocity";
}

TEST_F(LevelFlow, RunningDryLosesTheLevelUnlessFuelComesInTime) {
    StartPlaying();
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::OutOfFuel; }, 60));
    EXPECT_TRUE(Player().WheelVehicle()->outOfFeul);
    // The fuel takes effect inside the call: the state and the car's flag are back before another
    // frame runs.
    Player().CollectedFuel(1.0f);  // a jerry can in time
    EXPECT_EQ(Level().currentState, State::Playing);
    EXPECT_FALSE(Player().WheelVehicle()->outOfFeul);
    // The small refill only delays the loss. The second time the car is left to roll out, and the
    // level goes on from OutOfFuel to Lose.
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::OutOfFuel; }, 60));
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Lose; }, 30));
    EXPECT_FALSE(Player().WheelVehicle()->isPlayer);
    // Although the fuel ran out twice, there is one start and one end; the rescue in between
    // reports nothing.
    EXPECT_EQ(AnalyticsNames(), (std::vector<std::string>{"level_started level_number=0",
                                                          "level_ended level_status=Lost level_number=0"}));
    EXPECT_EQ(AttributionNames(),
              (std::vector<std::string>{"level_start af_level=0", "level_end af_level=0 af_success=Lost"}));
}

TEST_F(LevelFlow, RespawnWhileOutOfFuelKeepsTheStateAndLosesAtRest) {
    StartPlaying();
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::OutOfFuel; }, 60));
    // A respawn brings no fuel, so the state must stay OutOfFuel. It also leaves the car without
    // speed, and being at rest with no fuel loses the level on the very next frame.
    Level().RespawnPlayer(true);
    EXPECT_EQ(Level().currentState, State::OutOfFuel);
    Frames(1);
    EXPECT_EQ(Level().currentState, State::Lose);
}

TEST_F(LevelFlow, StopCarThenRestStartsTheWinSequence) {
    // The menus are opened from these templates, so they are set before the win. The chest
    // template is there to show that no chest menu opens although one could.
    Level().winMenu = Ref<GameObject>(ContentTemplate("templates/ui/WinMenu"));
    Level().chestMenu = Ref<GameObject>(ContentTemplate("templates/ui/ChestMenu"));
    StartPlaying();
    Frames(30);
    int wins = 0;
    Level().OnPlayerWin.Subscribe([&] { ++wins; });
    Level().LevelComplete();
    Level().LevelComplete();
    EXPECT_EQ(wins, 1) << "entering the finish twice wins once";
    EXPECT_EQ(Level().currentState, State::Over);
    Level().StopCar();
    EXPECT_EQ(Level().currentState, State::OnScorePad);
    EXPECT_TRUE(Player().WheelVehicle()->handbrake);
    Level().StopCar();  // a second pad changes nothing
    EXPECT_EQ(Level().currentState, State::OnScorePad);
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Stopped; }, 20));
    // The menu does not open in the frame in which the car comes to rest but shortly after, hence
    // the second wait.
    EXPECT_EQ(FindObjectOfType<WinMenu>(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return FindObjectOfType<WinMenu>() != nullptr; }, 3));
    EXPECT_EQ(FindObjectOfType<ChestMenu>(), nullptr);
    EXPECT_EQ(Settings::GetInt("LevelListIndex", -1), 1) << "the win advances the stored level";
    EXPECT_EQ(AnalyticsNames().back(), "level_ended level_status=Won level_number=0");
}

TEST_F(LevelFlow, ACollectedKeyWithTwoStoredOpensTheChestMenu) {
    Level().winMenu = Ref<GameObject>(ContentTemplate("templates/ui/WinMenu"));
    Level().chestMenu = Ref<GameObject>(ContentTemplate("templates/ui/ChestMenu"));
    // Two stored keys and the one collected in this level make the three that open the chests.
    Settings::SetInt("res_key", 2);
    Level().keyCollected = true;
    StartPlaying();
    // Jumps straight to the end state, leaving out the finish and the pad; coming to rest is
    // enough to start the win sequence.
    Level().currentState = State::Stopped;  // at rest on a pad
    ASSERT_TRUE(RunUntil([&] { return FindObjectOfType<ChestMenu>() != nullptr; }, 3));
    EXPECT_EQ(Settings::GetInt("res_key", 0), 3);
    EXPECT_EQ(FindObjectOfType<WinMenu>(), nullptr);
}

// What the level announces, in order, and the menus the UI opens on it.
struct EventLog {
    using LevelManager = Wrenfold::Brimstack::Manager::LevelManager;
    using State = LevelManager::State;
    std::vector<std::string> lines;
    // The handlers keep a pointer to this log, so it must stay in place for as long as the level
    // may raise events.
    void Listen(LevelManager& level) {
        // States are logged by number. In the expected lists 1 is Over, 5 OnScorePad, 3 Stopped, 4
        // OutOfFuel and 6 Lose, so reordering the enum changes those lists.
        level.OnStateChanged.Subscribe(
            [this](State s) { lines.push_back("state " + std::to_string(int(s))); });
        level.OnPlayerWin.Subscribe([this] { lines.push_back("win"); });
        level.OnCarStopped.Subscribe([this] { lines.push_back("stopped"); });
        level.OnKeyBooked.Subscribe([this] { lines.push_back("key booked"); });
        level.OnChestsOffered.Subscribe([this] { lines.push_back("chests"); });
        // Also notes whether the win menu exists at the moment of the event, which reveals if the
        // UI's handler ran before this one.
        level.OnLevelWon.Subscribe([this](int next) {
            lines.push_back("won, next " + std::to_string(next) +
                            (FindObjectOfType<WinMenu>() ? " (menu already open)" : ""));
        });
        level.OnPlayerLose.Subscribe([this] { lines.push_back("lost"); });
    }
};

TEST_F(LevelFlow, TheWinIsAnnouncedStepByStepAndTheUiOpensTheWinMenuOnIt) {
    Level().winMenu = Ref<GameObject>(ContentTemplate("templates/ui/WinMenu"));
    Level().chestMenu = Ref<GameObject>(ContentTemplate("templates/ui/ChestMenu"));
    // With no key stored before, the collected one makes a total of one: it is booked, but the
    // chests stay closed.
    Level().keyCollected = true;
    StartPlaying();
    EventLog log;
    log.Listen(Level());
    Level().LevelComplete();
    Level().StopCar();
    ASSERT_TRUE(RunUntil([&] { return Level().currentState == State::Stopped; }, 20));
    Frames(1);
    // The win is announced before the change to Over, and the key is booked only after the car has
    // stopped.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"win", "state 1", "state 5", "state 3", "stopped", "key booked"}));
    ASSERT_TRUE(RunUntil([&] { return FindObjectOfType<WinMenu>() != nullptr; }, 3));
    EXPECT_EQ(log.lines.back(), "won, next 1 (menu already open)")
        << "the UI subscribed at the level's creation: the win menu opens on the event, before later "
           "handlers";
    EXPECT_EQ(FindObjectOfType<ChestMenu>(), nullptr) << "one key stored: no chests";
}

TEST_F(LevelFlow, TheLossIsAnnouncedAndTheUiHidesTheHudAndOpensTheLoseMenu) {
    Level().loseMenu = Ref<GameObject>(ContentTemplate("templates/ui/LoseMenu"));
    GameObject* hud = Instantiate(*ContentTemplate("templates/ui/InGameMenu"));
    hud->GetComponent<InGameMenu>()->Initialize(&Player());
    EventLog log;
    log.Listen(Level());
    StartPlaying();
    ASSERT_TRUE(RunUntil([&] { return FindObjectOfType<LoseMenu>() != nullptr; }, 90));
    // The log was listening before StartPlaying, yet no line for Playing appears, because writing
    // the state field directly raises no event.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"state 4", "state 6", "lost"}));
    EXPECT_FALSE(hud->activeSelf()) << "the HUD is hidden when the level is lost";
}

TEST_F(LevelFlow, TryCarOfferAtMostOncePerLevelIndexAndNeverForTheSelectedCar) {
    using Wrenfold::Brimstack::Shop::CarList;
    Level().tryCarMenu = Ref<GameObject>(ContentTemplate("templates/ui/TryCarMenu"));
    CarList* cars = CarList::Instance();
    EXPECT_FALSE(Level().TryShowTryCarMenu({})) << "the only car is the selected one";
    // The second car borrows the first one's prefab; being another entry than the selected car is
    // what makes an offer possible.
    cars->carDates.push_back({"Second", cars->carDates.front().carPrefab, 5});
    Settings::SetInt("LevelListIndex", 3);
    EXPECT_TRUE(Level().TryShowTryCarMenu({}));
    EXPECT_FALSE(Level().TryShowTryCarMenu({})) << "once per level index";
}

struct ScoreCase {
    const char* level;
    int collected;
    int expected;
};

// Builds on the base fixture rather than LevelFlow, whose SetUp would already have loaded the road
// as Level_1.
class LevelScore : public LevelFixture, public ::testing::WithParamInterface<ScoreCase> {};

// The road is the same in each case and only the catalogue entry differs. With 7 collected, an
// ordinary level keeps 7, a bonus level triples it to 21, and a police level replaces it with 500.
TEST_P(LevelScore, FinishRuleByLevelKind) {
    const ScoreCase& c = GetParam();
    Load("test/LevelFlow", c.level);
    Level().SetScore(c.collected);
    Level().LevelComplete();
    EXPECT_EQ(Level().Score(), c.expected);
}

// Level_4 is a bonus level, Level_7 a police level, Level_2 an ordinary one.
INSTANTIATE_TEST_SUITE_P(Kinds, LevelScore,
                         ::testing::Values(ScoreCase{"Level_2", 7, 7}, ScoreCase{"Level_4", 7, 21},
                                           ScoreCase{"Level_7", 7, 500}),
                         [](const auto& info) { return std::string(info.param.level); });

TEST_F(LevelFixture, ASceneMissingFromTheCatalogueStillPlays) {
    // The capture has to exist before Load, since the messages are logged while the level is being
    // set up.
    LogCapture log;
    Load("test/LevelFlow", "NotInTheList");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Level isn't set in level Level List"));
    EXPECT_EQ(LevelManager::Instance()->LevelData().levelName, "NotInTheList");
    EXPECT_EQ(Settings::GetInt("LevelListIndex", 0), 0);
}

TEST_F(LevelFixture, AStandaloneSceneTakesItsOwnLevelDataUnlessTheCatalogueListsIt) {
    LogCapture log;
    // A value other than the default 0, so that an unwanted write to the stored level would show.
    Settings::SetInt("LevelListIndex", 5);
    Load("test/Bonus", "test/Bonus");
    EXPECT_FALSE(log.Contains(LogLevel::Error, "Level isn't set in level Level List"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "test/Bonus is no catalogue level: it plays on its own"));
    EXPECT_EQ(Level().LevelData().levelName, "test/Bonus");
    EXPECT_TRUE(Level().LevelData().bonusLevel);
    EXPECT_EQ(Player().burnRate, 0.0f) << "a bonus level burns no fuel";
    EXPECT_EQ(Settings::GetInt("LevelListIndex", 0), 5) << "the stored level is not touched";
    Level().SetScore(4);
    Level().LevelComplete();
    // The bonus rule comes from the scene's own level data here: 4 times 3 is 12.
    EXPECT_EQ(Level().Score(), 12);
    // Under a catalogue name the catalogue's entry rules.
    Load("test/Bonus", "Level_1");
    EXPECT_FALSE(Level().LevelData().bonusLevel);
    EXPECT_EQ(Player().burnRate, 1.0f);
    // Playing as a catalogue level does move the stored index, from 5 to the 0 of Level_1.
    EXPECT_EQ(Settings::GetInt("LevelListIndex", 0), 0);
}

}  // namespace
