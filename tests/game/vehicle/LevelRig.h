// A level on a long flat road with real physics: the player car template, the chase camera and the
// level manager (content/scenes/test/PlayerTest), played headless at 60 frames per second.
#pragma once

#include "PlayerTestSupport.h"

namespace playertest {

class LevelTest : public PlayerTestBase {
  protected:
    void SetUp() override {
        PlayerTestBase::SetUp();
        engine::InstallPhysics(rt);
    }

    // Loads the test level (its level manager sets the car up at creation).
    void Load() {
        ASSERT_TRUE(rt.LoadScene("test/PlayerTest"));
        level = LevelManager::Instance();
        ASSERT_NE(level, nullptr);
        player = level->PlayerController();
        ASSERT_NE(player, nullptr);
        vehicle = player->WheelVehicle();
        ASSERT_NE(vehicle, nullptr);
        body = player->CarBody();
        ASSERT_NE(body, nullptr);
        car = &player->transform()->root()->gameObject()->transform();
    }

    // The first touch, as the steering controller reports it.
    void StartPlaying() { level->currentState = State::Playing; }

    // Plays until the throttle ramp has ended (1.5 s wait + 5 s ramp) and a little more.
    void PlayUntilCruise() {
        StartPlaying();
        Seconds(7);
    }

    float Speed() const { return vehicle->Speed(); }

    // Every OnRespawn of the level manager.
    int CountRespawns() {
        level->OnRespawn.Subscribe([this] { ++respawns; });
        return respawns;
    }

    LevelManager* level = nullptr;
    PlayerController* player = nullptr;
    WheelVehicle* vehicle = nullptr;
    engine::Rigidbody* body = nullptr;
    engine::Transform* car = nullptr;
    int respawns = 0;
};

}  // namespace playertest
