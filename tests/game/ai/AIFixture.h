// The AI test loop (content/scenes/test/AITraffic, built from tests/data/levels/AITraffic.road.json),
// loaded as the race level Level_2: the real player car and level manager, a parked traffic car, an
// ambulance and two race cars, each with its route.
#pragma once

#include "tests/scenario/LevelFixture.h"

#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/ai/RankCalculator.h"

#include <string>

namespace aitest {

using Wrenfold::Brimstack::AIController;

class AIFixture : public LevelFixture {
  protected:
    void SetUp() override {
        LevelFixture::SetUp();
        Load("test/AITraffic", "Level_2");
        Player().burnRate = 0;
        Frames(5);
    }
    AIController& Car(const std::string& name) {
        engine::GameObject* o = engine::FindObject(name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<AIController>();
    }
    static CarDriver& Driver(AIController& ai) { return *ai.GetComponent<CarDriver>(); }
    static CarDriverAI& Follower(AIController& ai) { return *ai.GetComponent<CarDriverAI>(); }
    static engine::Vec3 At(AIController& ai) { return ai.transform()->position(); }
    static bool Driving(AIController& ai) { return Driver(ai).enabled() && Follower(ai).enabled(); }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    // Puts the player car down at a checkpoint's place; the checkpoint reports it.
    void PlayerThrough(int checkpoint) {
        engine::Vec3 p = Check(checkpoint)->transform()->position();
        Player().transform()->SetPositionAndRotation(p - engine::Vec3(0, 1.5f, 0),
                                                     Check(checkpoint)->transform()->rotation());
        Player().CarBody()->SetVelocity(engine::Vec3(0.0f));
        Frames(3);
    }
    // Puts the player car down on the inside of the loop, away from the road.
    void PlayerAside() {
        Player().transform()->SetPositionAndRotation(engine::Vec3(45, 0.5f, 40), engine::math::Identity());
        Player().CarBody()->SetVelocity(engine::Vec3(0.0f));
    }
};

}  // namespace aitest
