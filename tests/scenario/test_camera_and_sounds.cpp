// The camera and the car sounds in the first level, played headless with the real level manager:
// the stored tuning offset shapes the camera's driving position, play starts the camera's ease-in and
// the engine, and running dry switches the engine to its out-of-fuel clip.
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include <gtest/gtest.h>

using namespace engine;
using VehicleBehaviour::CarSoundManager;
using VehicleBehaviour::Utils::CameraFollow;
using Wrenfold::Brimstack::Manager::LevelManager;

namespace {

constexpr double kDt = 1.0 / 60;

TEST(CameraAndSoundsInLevel, StartOfPlayAndRunningDry) {
    Log::SetStderrLevel(LogLevel::Error);
    Resources::SetRoot(BRIM_CONTENT_DIR);
    Settings::Install(nullptr);
    Settings::SetFloat("zoffset", 5);  // stored by the tuning menu: the camera drives 5 behind
    Runtime rt;
    RegisterGameTypes();
    InstallGameRuntime(rt);
    ASSERT_TRUE(rt.LoadScene("Level_1"));
    LevelManager* level = LevelManager::Instance();
    CameraFollow* cam = CameraFollow::Instance();
    ASSERT_TRUE(level && cam && level->PlayerController());
    auto* vehicle = level->PlayerController()->WheelVehicle();
    ASSERT_NE(vehicle, nullptr);
    auto* sounds = vehicle->GetComponent<CarSoundManager>();
    ASSERT_NE(sounds, nullptr);
    AudioSource* engine = sounds->source.get();
    ASSERT_NE(engine, nullptr);

    rt.RunFrames(30, kDt);
    EXPECT_EQ(cam->target.get(), vehicle->transform());
    EXPECT_EQ(cam->offset, cam->startOffset) << "waiting for the first touch";
    EXPECT_FALSE(sounds->Enabled());
    const Vec3 waitingAt = cam->transform()->position();
    rt.RunFrames(30, kDt);
    EXPECT_LT(math::Distance(cam->transform()->position(), waitingAt), 0.05f)
        << "the car waits, so does the camera";

    level->currentState = LevelManager::State::Playing;  // the first touch
    rt.RunFrames(2, kDt);
    EXPECT_TRUE(sounds->Enabled());
    EXPECT_EQ(engine->clip(), sounds->starting.get());
    rt.RunSeconds(8.0, kDt);
    EXPECT_NEAR(cam->offset.z, -5.0f, 1e-4f) << "the stored offset, not the scene's";
    EXPECT_EQ(engine->clip(), sounds->rolling.get());
    EXPECT_TRUE(engine->isPlaying());

    // Drive on until the tank is empty: the engine coughs out.
    for (int i = 0; i < 120 * 60 && level->currentState != LevelManager::State::OutOfFuel &&
                    level->currentState != LevelManager::State::Lose;
         ++i) {
        rt.Frame(kDt);
    }
    ASSERT_TRUE(vehicle->OutOfFeul());
    rt.Frame(kDt);
    EXPECT_EQ(engine->clip(), sounds->outFuel.get());
}

}  // namespace
