// The campaign's traffic, watched while the built-in driver plays a level: every traffic car of it
// wakes (or is spawned), drives on along its route and comes close by the player's car, some going the
// player's way slower (overtaken) and some coming the other way, and the driver still wins.
#include "app/Game.h"
#include "app/Options.h"
#include "engine/core/Engine.h"
#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"
#include "tests/scenario/HeadlessRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using Wrenfold::Brimstack::AIController;
using Wrenfold::Brimstack::Manager::LevelManager;

// One traffic car as the run saw it.
struct Seen {
    engine::Vec3 first{0.0f};
    float travelled = 0;   // farthest from where it was first seen
    float nearest = 1e9f;  // closest to the player's car while driving
    float angleThere = 0;  // degrees between the two cars' headings at that moment
    bool drove = false;
    bool stopped = false;  // brought to rest by a set piece (a crossroad's stop trigger)
};

class TrafficWatch : public brimstack::FrameObserver {
  public:
    void AfterFrame(engine::Runtime& rt) override {
        LevelManager* lm = LevelManager::Instance();
        auto* player = lm ? lm->PlayerController() : nullptr;
        if (!player || lm->currentState != LevelManager::State::Playing)
            return;
        const engine::Transform& me = *player->transform();
        for (engine::GameObject* root : rt.ActiveScene().roots()) {
            root->ForEachComponentInChildren<AIController>(false, [&](AIController& ai) {
                if (ai.raceCar)
                    return;
                // Spawned copies share their template's name: told apart by their object's id.
                auto [it, fresh] = cars.try_emplace(ai.gameObject()->name() + "#" +
                                                    std::to_string(ai.gameObject()->InstanceId()));
                Seen& s = it->second;
                const engine::Transform& car = *ai.transform();
                if (fresh)
                    s.first = car.position();
                s.travelled = std::max(s.travelled, engine::math::Distance(s.first, car.position()));
                if (auto* follower = ai.GetComponent<CarDriverAI>())
                    s.stopped = s.stopped || follower->stopped;
                auto* driver = ai.GetComponent<CarDriver>();
                if (!driver || !driver->enabled())
                    return;
                s.drove = true;
                float d = engine::math::Distance(me.position(), car.position());
                if (d < s.nearest) {
                    s.nearest = d;
                    s.angleThere = engine::math::Angle(me.forward(), car.forward());
                }
            });
        }
    }
    std::map<std::string, Seen> cars;
};

struct Level {
    const char* scene;
    int sameWay;   // traffic cars met going the player's way, at least
    int oncoming;  // and coming the other way
};

void PrintTo(const Level& l, std::ostream* os) {
    *os << l.scene;
}

class LevelTraffic : public ::testing::TestWithParam<Level> {};

TEST_P(LevelTraffic, EveryCarDrivesOnItsRouteAndMeetsThePlayerWhoStillWins) {
    const Level& level = GetParam();
    TrafficWatch watch;
    brimtest::TempDir dir;
    brimstack::Options o;
    o.headless = true;
    o.autopilot = true;
    o.scene = level.scene;
    o.seconds = 200;
    o.dataDir = dir.path().string();
    o.seed = 1;
    testing::internal::CaptureStdout();
    int status = brimstack::RunHeadless(o, &watch);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    EXPECT_EQ(nlohmann::json::parse(out)["state"], "Stopped") << out;

    std::ostringstream seen;
    int sameWay = 0, oncoming = 0;
    for (const auto& [name, s] : watch.cars) {
        seen << name << ": drove " << s.drove << ", travelled " << s.travelled << " m, nearest " << s.nearest
             << " m at " << s.angleThere << " degrees\n";
        EXPECT_TRUE(s.drove) << name << " never drove";
        if (!s.stopped) {
            EXPECT_GT(s.travelled, 80.0f) << name << " stayed where it was";
        }
        if (s.nearest > 12.0f)
            continue;  // a car of another set piece (pulling out, crossing) need not pass close by
        sameWay += s.angleThere < 45.0f;
        oncoming += s.angleThere > 135.0f;
    }
    EXPECT_GE(sameWay, level.sameWay) << seen.str();
    EXPECT_GE(oncoming, level.oncoming) << seen.str();
}

// The race's spawned oncoming car, then the ordinary levels from Level_5 on, their traffic growing.
const Level kLevels[] = {
    {"Level_2", 1, 2},  {"Level_5", 1, 1},  {"Level_8", 1, 1},  {"Level_11", 3, 2},
    {"Level_12", 1, 1}, {"Level_15", 2, 2}, {"Level_17", 3, 3}, {"Level_18", 1, 2},
};

std::string LevelName(const ::testing::TestParamInfo<Level>& info) {
    return info.param.scene;
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelTraffic, ::testing::ValuesIn(kLevels), LevelName);

}  // namespace
