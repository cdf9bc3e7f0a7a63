/*
 * Watches a play-through from outside by looking at the game after each frame. AfterFrame compares
 * the live LevelManager with the one in current_; when they differ, the last entry is closed,
 * passed-over catalogue levels are noted and a new entry is opened. The index kept in storedIndex_
 * from the frame before is what makes the passed-over levels visible. Summary can be read mid-run
 * too, since an open entry is valued against the present wallet and clock.
 */
#include "app/LevelRun.h"

#include "app/RunSummary.h"

#include "engine/core/Engine.h"
#include "engine/services/Settings.h"
#include "game/levels/LevelList.h"
#include "game/manager/LevelManager.h"
#include "game/shop/CarList.h"
#include "game/shop/ResourceManager.h"

namespace brimstack {

using namespace engine;
using Wrenfold::Brimstack::LevelSystem::LevelList;
using Wrenfold::Brimstack::Manager::LevelManager;
using Wrenfold::Utilities::ResourceManagers::ResourceKeys;
using Wrenfold::Utilities::ResourceManagers::ResourceManager;

namespace {
// Game seconds a level may take from its start to its result menu being done with.
constexpr double kLevelTimeLimit = 400.0;
// Seconds the boot scene may take to bring up the first level.
constexpr double kBootTimeLimit = 20.0;

int Wallet() {
    return ResourceManager::GetResource(ResourceKeys::Coin);
}
}  // namespace

LevelRun::LevelRun(Runtime& rt, int levels) : rt_(rt), wanted_(levels) {
    storedIndex_ = LevelList::Instance()->Index();
}

void LevelRun::Open(LevelManager& lm) {
    current_ = Ref<LevelManager>(&lm);
    Entry e;
    e.level = rt_.ActiveScene().name();
    e.index = LevelList::Instance()->GetLevelIndex(e.level);
    e.startedAt = rt_.clock().frameTime;
    e.walletAtStart = Wallet();
    entries_.push_back(e);
}

// Needs an entry in entries_. Whether a loss was retried is told by scene name alone: "A" lost and
// followed by "A" is a retry, followed by "B" a skip.
void LevelRun::Close(const std::string& nextScene) {
    Entry& e = entries_.back();
    e.coinsBooked = Wallet() - e.walletAtStart;
    e.seconds = rt_.clock().frameTime - e.startedAt;
    e.closed = true;
    // Won and booked, or lost and skipped: the level is behind the player. A retry is not.
    if (e.result == "Won" || (e.result == "Lost" && nextScene != e.level))
        ++finished_;
    if (e.result == "Lost" && nextScene != e.level)
        e.result = "Lost, skipped";
    else if (e.result == "Lost")
        e.result = "Lost, retried";
}

// Walks the catalogue in a circle from `from` up to but not including `to`. With 5 levels, from 4
// and to 1, it notes levels 4 and 0; equal indices note nothing.
void LevelRun::NoteLevelsWithoutScene(int from, int to) {
    LevelList* list = LevelList::Instance();
    int count = list->LevelsCount();
    if (count <= 0 || from < 0 || to < 0)
        return;
    for (int i = from % count; i != to; i = (i + 1) % count)
        withoutScene_.push_back(list->GetLevelName(i));
}

void LevelRun::AfterFrame() {
    if (Finished())
        return;
    LevelManager* lm = LevelManager::Instance();
    double now = rt_.clock().frameTime;
    // Having no manager is normal between levels, so only a boot that has produced no entry yet is
    // timed.
    if (!lm) {
        if (entries_.empty() && now > kBootTimeLimit)
            error_ = "the boot scene did not bring up a level";
        return;
    }
    if (lm != current_.get()) {
        std::string scene = rt_.ActiveScene().name();
        if (!entries_.empty())
            Close(scene);
        // Checked after Close, which may have just raised finished_; the level that came up is
        // then not entered.
        if (finished_ >= wanted_) {
            done_ = true;
            return;
        }
        int index = LevelList::Instance()->GetLevelIndex(scene);
        NoteLevelsWithoutScene(storedIndex_, index);
        Open(*lm);
    }
    // Refreshed only after a change of level has been handled, because NoteLevelsWithoutScene
    // needs the index as it stood before the change.
    storedIndex_ = LevelList::Instance()->Index();
    Entry& e = entries_.back();
    e.coinScore = lm->Score();
    if (lm->currentState == LevelManager::State::Stopped)
        e.result = "Won";
    else if (lm->currentState == LevelManager::State::Lose)
        e.result = "Lost";
    if (now - e.startedAt > kLevelTimeLimit)
        error_ = "level " + e.level + " did not end within " +
                 std::to_string(static_cast<int>(kLevelTimeLimit)) + " s (last state " +
                 std::to_string(static_cast<int>(lm->currentState)) + ")";
}

nlohmann::ordered_json LevelRun::Summary() const {
    nlohmann::ordered_json s;
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    for (const Entry& e : entries_) {
        nlohmann::ordered_json j;
        j["level"] = e.level;
        j["index"] = e.index;
        j["result"] = e.result;
        j["coinScore"] = e.coinScore;
        // An unclosed entry has no booked figure yet, so the difference is taken from the wallet
        // as it is now.
        j["coinsBooked"] = e.closed ? e.coinsBooked : Wallet() - e.walletAtStart;
        // A level still on when the run ended has been played for as long as it ran.
        j["seconds"] = SummarySeconds(e.closed ? e.seconds : rt_.clock().frameTime - e.startedAt);
        levels.push_back(j);
    }
    s["levels"] = levels;
    s["levelsFinished"] = finished_;
    s["levelsWithoutScene"] = withoutScene_;
    if (!error_.empty())
        s["error"] = error_;
    s["gameSeconds"] = SummarySeconds(rt_.clock().frameTime);
    s["frames"] = rt_.clock().frameCount;
    LevelList* list = LevelList::Instance();
    int index = list->Index();
    s["coins"] = Wallet();
    s["keys"] = ResourceManager::GetResource(ResourceKeys::Key);
    s["currentLevel"] = index;
    s["currentLevelName"] = list->LevelsCount() > 0 ? list->GetLevelName(index) : std::string();
    s["selectedCar"] = Wrenfold::Brimstack::Shop::CarList::Instance()->SelectedCar();
    return s;
}

}  // namespace brimstack
