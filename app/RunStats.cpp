#include "app/RunStats.h"

#include "app/RunSummary.h"

#include "engine/core/Engine.h"
#include "game/ai/AIController.h"
#include "game/environment/ScorePad.h"
#include "game/manager/LevelManager.h"
#include "game/objects/BoostPad.h"
#include "game/objects/Coin.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Key.h"
#include "game/vehicle/PlayerController.h"

#include <algorithm>
#include <cmath>

namespace brimstack {

namespace {
// A car counts as passed once it is this far behind the player along the road (and as ahead once it is
// this far in front), so cars side by side do not count again and again.
constexpr float kPassMargin = 3.0f;
}  // namespace

using Wrenfold::Brimstack::Manager::LevelManager;

int RunStats::Pickups::Collected() const {
    // Pickups go only when they are collected.
    int left = 0;
    for (const auto& o : objects) {
        if (o)
            ++left;
    }
    return total - left;
}

template <class T>
void RunStats::Gather(Pickups& into) {
    into.objects.clear();
    for (T* c : engine::FindObjectsOfType<T>(true))
        into.objects.emplace_back(c->gameObject());
    into.total = static_cast<int>(into.objects.size());
}

void RunStats::Watch(LevelManager& level) {
    *this = RunStats();
    level_ = engine::Ref<LevelManager>(&level);
    Gather<Wrenfold::Brimstack::Coin>(coins_);
    Gather<Wrenfold::Brimstack::JerryCan>(cans_);
    Gather<Wrenfold::Brimstack::Objects::Key>(keys_);
    for (BoostPad* p : engine::FindObjectsOfType<BoostPad>(true))
        pads_.emplace_back(p);
    padLocked_.assign(pads_.size(), false);
    for (auto* p : engine::FindObjectsOfType<Wrenfold::Brimstack::Environment::ScorePad>(true))
        scorePads_.emplace_back(p);
    WatchRace();
}

void RunStats::WatchRace() {
    LevelManager* lm = level_.get();
    auto* car = lm->PlayerController();
    if (!lm->LevelData().racingLevel || !car)
        return;
    road_.Build();
    car->OnRankChanged.Subscribe(*lm, [this](int rank) {
        if (rank_ != 0 && rank != rank_)
            ++rankChanges_;
        rank_ = rank;
        bestRank_ = bestRank_ == 0 ? rank : std::min(bestRank_, rank);
        worstRank_ = std::max(worstRank_, rank);
    });
    for (auto* ai : engine::FindObjectsOfType<Wrenfold::Brimstack::AIController>(true)) {
        if (ai->raceCar && !ai->police)
            racers_.push_back({engine::Ref<Wrenfold::Brimstack::AIController>(ai), ai->gameObject()->name()});
    }
}

void RunStats::UpdateRace(const engine::Vec3& player) {
    if (racers_.empty() || road_.empty())
        return;
    float me = road_.Track(player, playerHint_).along;
    // Passing counts while the race is on: the finale's flight is not overtaking.
    bool racing = level_->currentState == LevelManager::State::Playing ||
                  level_->currentState == LevelManager::State::OutOfFuel;
    for (Racer& r : racers_) {
        if (!r.ai)
            continue;
        r.along = road_.Track(r.ai->transform()->position(), r.hint).along;
        float gap = r.along - me;
        int side = gap > kPassMargin ? 1 : gap < -kPassMargin ? -1 : r.side;
        if (racing && r.side == 1 && side == -1)
            ++carsPassed_;
        if (racing && r.side == -1 && side == 1)
            ++passedBy_;
        r.side = side;
    }
}

void RunStats::Update() {
    LevelManager* lm = level_.get();
    auto* car = lm ? lm->PlayerController() : nullptr;
    if (!car)
        return;
    // A pad locks for a second each time it boosts the player.
    for (std::size_t i = 0; i < pads_.size(); ++i) {
        bool locked = pads_[i] && pads_[i]->isBoosting;
        if (locked && !padLocked_[i])
            ++boosts_;
        padLocked_[i] = locked;
    }
    // A launch arms the landing check; it is cleared once the car has landed (or come out of the sea).
    if (car->checkForGround && !inFlight_) {
        ++jumps_;
        fellToSea_ = false;
    }
    fellToSea_ = fellToSea_ || car->fallToSea;
    if (!car->checkForGround && inFlight_ && !fellToSea_)
        ++landings_;
    inFlight_ = car->checkForGround;
    for (const auto& pad : scorePads_) {
        if (pad && pad->carEntered && pad->score > scorePad_)
            scorePad_ = pad->score;
    }
    UpdateFuelAndTime(*car);
    UpdateRace(car->transform()->position());
}

void RunStats::UpdateFuelAndTime(const Wrenfold::Brimstack::PlayerController& car) {
    LevelManager::State state = level_->currentState;
    double now = engine::Time::GameTime();
    if (state == LevelManager::State::Playing || state == LevelManager::State::OutOfFuel) {
        if (drivingSince_ < 0)
            drivingSince_ = now;
        lowestFuel_ = lowestFuel_ < 0 ? car.Fuel() : std::min(lowestFuel_, car.Fuel());
    } else if (state == LevelManager::State::Over && wasPlaying_ && drivingSince_ >= 0) {
        // The last time the level goes Over is the final ramp (a train hit is Over for a while too).
        rampAfter_ = now - drivingSince_;
    }
    wasPlaying_ = state == LevelManager::State::Playing || state == LevelManager::State::OutOfFuel;
}

void RunStats::AddToSummary(nlohmann::json& s) const {
    s["coins"] = coins_.Collected();
    s["cans"] = cans_.Collected();
    s["keys"] = keys_.Collected();
    s["boosts"] = boosts_;
    s["jumps"] = jumps_;
    s["landings"] = landings_;
    s["scorePad"] = scorePad_;
    if (lowestFuel_ >= 0)
        s["lowestFuel"] = std::max(lowestFuel_, 0.0f);
    if (rampAfter_ >= 0)
        s["rampAfter"] = SummarySeconds(rampAfter_);
    LevelManager* lm = level_.get();
    if (!lm || !lm->LevelData().racingLevel)
        return;
    // The finishing rank is the one fixed at the score pads; the others are those reported on the way.
    s["rank"] = lm->PlayerRank();
    s["raceRanks"] = {{"last", rank_}, {"best", bestRank_}, {"worst", worstRank_}, {"changes", rankChanges_}};
    s["carsPassed"] = carsPassed_;
    s["passedBy"] = passedBy_;
    nlohmann::json progress = nlohmann::json::object();
    float length = road_.Length();
    for (const Racer& r : racers_)
        progress[r.name] =
            length > 0 ? std::round(static_cast<double>(r.along / length) * 1000.0) / 1000.0 : 0.0;
    s["aiProgress"] = progress;
}

}  // namespace brimstack
