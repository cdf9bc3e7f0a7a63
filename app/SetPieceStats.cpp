/*
 * Counts what happens to a scene's set pieces by polling them. Watch finds the objects once and
 * makes a Watcher for each, with a function that reads a number from it and the index of its
 * counter in keys_. Update raises each share to the highest value read, so a state that shows only
 * for a few frames still counts, and AddToSummary adds up the shares per counter. Watch has to
 * come first, and objects that appear after it are not counted.
 */
#include "app/SetPieceStats.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/Crossroad.h"
#include "game/ai/DisableOnTrigger.h"
#include "game/ai/FuelTruckController.h"
#include "game/ai/MovingTrain.h"
#include "game/ai/MovingTruck.h"
#include "game/ai/RailRoadBlocker.h"
#include "game/ai/RailroadSign.h"
#include "game/environment/CubeSlicer.h"
#include "game/environment/UICubeSlicer.h"
#include "game/objects/Arrow.h"
#include "game/objects/BoxingGlove.h"
#include "game/objects/Coin.h"
#include "game/objects/CollisionEffects.h"
#include "game/objects/Cone.h"
#include "game/objects/Cruiseship.h"
#include "game/objects/Damageable.h"
#include "game/objects/GuardRails.h"
#include "game/objects/MachineGunScript.h"
#include "game/objects/RPGMan.h"
#include "game/objects/ResetPosition.h"
#include "game/objects/Shark.h"
#include "game/objects/Stickman.h"
#include "game/objects/WoodImpactScript.h"
#include "game/vehicle/GuardRailAvoider.h"
#include "game/vehicle/VibrationPoint.h"

#include <algorithm>

namespace brimstack {

using namespace Wrenfold::Brimstack;
using namespace Wrenfold::Brimstack::Objects;
using Environment::CubeSlicer;
using Environment::MachineGunScript;
using Environment::UICubeSlicer;

// Adds one watcher per object of type T, all with the same read. For a new key the counter equals
// keys_.size(), which is just where the push_back after the loop puts it. A type with no objects
// adds no key, so the summary leaves that counter out.
template <class T>
void SetPieceStats::Track(const std::string& key, std::function<int(T&)> read, int gone) {
    auto found = std::find(keys_.begin(), keys_.end(), key);
    const std::size_t counter = static_cast<std::size_t>(found - keys_.begin());
    bool added = false;
    for (T* t : engine::FindObjectsOfType<T>(true)) {
        Watcher w;
        w.object = engine::Ref<engine::Object>(t);
        w.counter = counter;
        // The stored function takes a plain Object so that watchers of all types fit one vector;
        // the cast back holds because w.object was set from a T.
        w.read = [read](engine::Object& o) { return read(static_cast<T&>(o)); };
        w.gone = gone;
        watchers_.push_back(std::move(w));
        added = true;
    }
    if (added && found == keys_.end())
        keys_.push_back(key);
}

void SetPieceStats::Watch() {
    *this = SetPieceStats();
    // Hazards.
    Track<BoxingGlove>("gloveHits", [](BoxingGlove& g) { return g.Pushes(); });
    // An RPGMan gets two watchers, one per counter, as a watcher carries a single share.
    Track<RPGMan>("rocketBlasts", [](RPGMan& r) { return r.Blasts(); });
    Track<RPGMan>("rocketHits", [](RPGMan& r) { return r.PlayerHits(); });
    Track<MachineGunScript>("bulletsFired", [](MachineGunScript& g) { return g.Shots(); });
    Track<Project::Codes::Scripts::Core::Damageable>("damageHits", [](auto& d) { return d.Hits(); });
    Track<Core::CollisionEffects>("crashes", [](Core::CollisionEffects& c) { return c.Reactions(); });
    // A cone counts 1 once it is seen moving faster than 0.5 or is gone, and stays counted after
    // it comes to rest.
    Track<Cone>(
        "conesKnocked",
        [](Cone& c) {
            return c.GetComponent<engine::Rigidbody>() &&
                   glm::length(c.GetComponent<engine::Rigidbody>()->velocity()) > 0.5f;
        },
        1);
    Track<GuardRails>("railSparks", [](GuardRails& r) { return r.isSpawn ? 1 : 0; });
    // Figures, shark and ship.
    Track<Stickman>("pedestriansHit", [](Stickman& s) { return s.IsDead() ? 1 : 0; });
    // Written out rather than passed to Track because only coins below a coin man are wanted, not
    // every Coin in the scene. The read gives 0 while a coin exists and gone makes it 1, so 3
    // coins gone out of 5 add up to 3.
    for (Stickman* s : engine::FindObjectsOfType<Stickman>(true)) {
        if (!s->isCoinMan)
            continue;
        for (Coin* c : s->gameObject()->GetComponentsInChildren<Coin>(true)) {
            Watcher w;
            w.object = engine::Ref<engine::Object>(c);
            w.read = [](engine::Object&) { return 0; };
            w.gone = 1;
            auto found = std::find(keys_.begin(), keys_.end(), "coinsHandedOver");
            w.counter = static_cast<std::size_t>(found - keys_.begin());
            if (found == keys_.end())
                keys_.push_back("coinsHandedOver");
            watchers_.push_back(std::move(w));
        }
    }
    Track<Shark>("sharkJumps", [](Shark& s) { return s.activated ? 1 : 0; });
    Track<Cruiseship::Cruiseship>("shipHorns", [](Cruiseship::Cruiseship& c) { return c.HornsSounded(); });
    // Props.
    Track<ResetPosition>("propResets", [](ResetPosition& r) { return r.Resets(); });
    // Counts by disappearance alone: the read stays 0 until the object is gone.
    Track<WoodImpactScript>(
        "debrisCleared", [](WoodImpactScript&) { return 0; }, 1);
    for (Arrow* a : engine::FindObjectsOfType<Arrow>(true)) {
        // An arrow counts once it shows otherwise than it did at the start.
        const bool shown = a->gameObject()->activeSelf();
        Watcher w;
        w.object = engine::Ref<engine::Object>(a);
        // Each arrow's function holds that arrow's own starting state, which the one read that
        // Track shares between objects could not.
        w.read = [shown](engine::Object& o) {
            return static_cast<Arrow&>(o).gameObject()->activeSelf() != shown ? 1 : 0;
        };
        auto found = std::find(keys_.begin(), keys_.end(), "arrowsSwitched");
        w.counter = static_cast<std::size_t>(found - keys_.begin());
        if (found == keys_.end())
            keys_.push_back("arrowsSwitched");
        watchers_.push_back(std::move(w));
    }
    Track<DisableOnTrigger>("aiSwitchedOff", [](DisableOnTrigger& d) { return d.Triggered() ? 1 : 0; });
    // Traffic set pieces.
    Track<MovingTruck>("trucksBacked", [](MovingTruck& t) { return t.activated && t.time <= 0 ? 1 : 0; });
    Track<MovingTrain>("trainHits", [](MovingTrain& t) { return t.Hits(); });
    Track<RailroadSign>("barrierArmsLowered", [](RailroadSign& s) { return s.activated ? 1 : 0; });
    Track<RailRoadBlocker>("barrierBroken", [](RailRoadBlocker& b) { return b.isBroken ? 1 : 0; });
    Track<FuelTruckController>("truckExploded", [](FuelTruckController& t) { return t.Exploded() ? 1 : 0; });
    Track<Environment::Crossroad::Crossroad>(
        "crossroadsGreen", [](auto& c) { return c.greenLights && c.greenLights->activeSelf() ? 1 : 0; });
    // A crossroad's share is the most cars seen stopped there at one time: readings of 1, 3 and 2
    // give 3. Crossroads with shares of 3 and 2 report 5.
    Track<Environment::Crossroad::Crossroad>("crossTrafficStopped", [](auto& c) {
        int stopped = 0;
        for (const auto& car : c.AICars) {
            auto* driver = car ? car->template GetComponent<CarDriver>() : nullptr;
            stopped += driver && driver->Stopped() ? 1 : 0;
        }
        return stopped;
    });
    // Bonus cubes.
    Track<CubeSlicer>("cubesCut", [](CubeSlicer& c) { return c.gameObject()->activeSelf() ? 0 : 1; });
    Track<UICubeSlicer>("bestCubeCombo", [](UICubeSlicer& u) { return u.BestCombo(); });
    Track<UICubeSlicer>("cubeCoinsFlown", [](UICubeSlicer& u) { return u.CoinsFlown(); });
    // The car's haptic points and rail avoider.
    Track<VibrationPoint>("hapticPulses", [](VibrationPoint& v) { return v.Pulses(); });
    Track<Project::Codes::Scripts::Player::GuardRailAvoider>("railContacts",
                                                             [](auto& g) { return g.Contacts(); });
}

void SetPieceStats::Update() {
    for (Watcher& w : watchers_) {
        if (engine::Object* o = w.object.get()) {
            w.share = std::max(w.share, w.read(*o));
        } else if (w.gone >= 0) {
            // This replaces the share instead of adding to it, so a cone that had already counted
            // 1 before it went still counts 1, however many frames follow.
            w.share = w.gone;
        }
    }
}

void SetPieceStats::AddToSummary(nlohmann::json& s) const {
    nlohmann::json pieces = nlohmann::json::object();
    // Starting from zero lists a kind that is present but was never met, and gives get<int>()
    // below a number to read, since it throws on null.
    for (const std::string& key : keys_)
        pieces[key] = 0;
    for (const Watcher& w : watchers_)
        pieces[keys_[w.counter]] = pieces[keys_[w.counter]].get<int>() + w.share;
    s["setPieces"] = pieces;
}

}  // namespace brimstack
