#include "app/RunStats.h"

#include "engine/core/Engine.h"
#include "game/environment/ScorePad.h"
#include "game/manager/LevelManager.h"
#include "game/objects/BoostPad.h"
#include "game/objects/Coin.h"
#include "game/objects/JerryCan.h"
#include "game/objects/Key.h"
#include "game/vehicle/PlayerController.h"

namespace brimstack {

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
}

void RunStats::AddToSummary(nlohmann::json& s) const {
    s["coins"] = coins_.Collected();
    s["cans"] = cans_.Collected();
    s["keys"] = keys_.Collected();
    s["boosts"] = boosts_;
    s["jumps"] = jumps_;
    s["landings"] = landings_;
    s["scorePad"] = scorePad_;
}

}  // namespace brimstack
