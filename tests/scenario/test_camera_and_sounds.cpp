// The camera and the car sounds in the first level, played headless with the real level manager:
// the stored tuning offset shapes the camera's driving position, play starts the camera's ease-in and
// the engine, and running dry switches the engine to its out-of-fuel clip.
#include "app/Game.h"
#include "app/Options.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/fx/Camera.h"
#include "engine/fx/RenderSettings.h"
#include "engine/services/Settings.h"
#include "game/GameTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/RespawnCut.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"
#include "game/objects/JerryCan.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

#include "tests/support/TempDir.h"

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
    EXPECT_EQ(cam->CurrentOffset(), cam->startOffset) << "waiting for the first touch";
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
    EXPECT_NEAR(cam->CurrentOffset().z, -5.0f, 1e-4f) << "the stored offset, not the scene's";
    EXPECT_EQ(engine->clip(), sounds->rolling.get());
    EXPECT_TRUE(engine->isPlaying());

    // Drive on until the tank is empty: the engine coughs out. The fuel cans are taken away, so that
    // however the driverless car happens to wander, it runs dry before the road ends.
    for (auto* can : FindObjectsOfType<Wrenfold::Brimstack::JerryCan>())
        can->gameObject()->SetActive(false);
    for (int i = 0; i < 120 * 60 && level->currentState != LevelManager::State::OutOfFuel &&
                    level->currentState != LevelManager::State::Lose;
         ++i) {
        rt.Frame(kDt);
    }
    ASSERT_TRUE(vehicle->OutOfFeul());
    rt.Frame(kDt);
    EXPECT_EQ(engine->clip(), sounds->outFuel.get());
}

// How the car shows in the camera's picture on a phone held upright (540 x 960): the share of its box's
// corners' screen rectangle that lies in the picture, and the share of the picture that rectangle
// covers (an upper bound of what the car covers).
struct InPicture {
    float inside = 0, cover = 0;
};

InPicture CarInPicture(const Transform& camera, float fieldOfView, const Transform& car) {
    const float aspect = 540.0f / 960.0f;
    const float ty = std::tan(glm::radians(fieldOfView) / 2), tx = ty * aspect;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        // The body's box in the car's own space: 2 m wide, 1.4 m high, 4.4 m long.
        Vec3 local((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.4f : 0.0f, (i & 4) ? 2.2f : -2.2f);
        Vec3 v = glm::inverse(camera.rotation()) * (car.TransformPoint(local) - camera.position());
        if (v.z < 0.1f)
            return {};  // behind the camera or in it
        x0 = std::min(x0, v.x / (v.z * tx));
        x1 = std::max(x1, v.x / (v.z * tx));
        y0 = std::min(y0, v.y / (v.z * ty));
        y1 = std::max(y1, v.y / (v.z * ty));
    }
    const float w = std::max(0.0f, std::min(x1, 1.0f) - std::max(x0, -1.0f));
    const float h = std::max(0.0f, std::min(y1, 1.0f) - std::max(y0, -1.0f));
    return {w * h / ((x1 - x0) * (y1 - y0)), w * h / 4};
}

// Through the start move, sampled every 0.25 s, and after a respawn the car is in the picture and covers
// less than a third of it; a respawn puts the camera behind the car at once.
TEST(CameraAndSoundsInLevel, TheCarStaysInThePictureThroughTheStartMoveAndAfterARespawn) {
    Log::SetStderrLevel(LogLevel::Error);
    Resources::SetRoot(BRIM_CONTENT_DIR);
    Settings::Install(nullptr);
    Runtime rt;
    RegisterGameTypes();
    InstallGameRuntime(rt);
    ASSERT_TRUE(rt.LoadScene("Level_1"));
    LevelManager* level = LevelManager::Instance();
    CameraFollow* cam = CameraFollow::Instance();
    ASSERT_TRUE(level && cam && level->PlayerController());
    const float fov = cam->GetComponent<Camera>()->fieldOfView;
    const Transform& car = *level->PlayerController()->transform();
    auto check = [&](const std::string& when) {
        InPicture p = CarInPicture(*cam->transform(), fov, car);
        EXPECT_GT(p.inside, 0.9f) << when << ": the car is in the picture";
        EXPECT_LT(p.cover, 1.0f / 3) << when << ": and does not fill it";
    };
    rt.RunFrames(30, kDt);
    check("waiting");
    level->currentState = LevelManager::State::Playing;
    for (int i = 0; i <= 4 * 5; ++i) {
        check("start move at " + std::to_string(i * 0.25) + " s");
        rt.RunSeconds(0.25, kDt);
    }
    // Lost over the water beside the road, far from the camera: after the respawn the camera is behind
    // the car at its checkpoint from the first frame on.
    level->OnPlayerEnterCheckPoint(level->checkPoints[3].get());
    level->PlayerController()->transform()->SetPosition(car.position() + Vec3(60, -3, 0));
    rt.RunFrames(2, kDt);
    level->RespawnPlayer(false);
    check("respawned");
    // The cut: the picture fades in from black and says the car is back at its checkpoint.
    auto cuts = FindObjectsOfType<VehicleBehaviour::Utils::RespawnCut>();
    ASSERT_EQ(cuts.size(), 1u);
    ASSERT_TRUE(cuts[0]->fade && cuts[0]->notice);
    EXPECT_FLOAT_EQ(cuts[0]->fade->alpha(), 1.0f);
    EXPECT_TRUE(cuts[0]->notice->activeSelf());
    Vec3 behind = car.position() - car.forward() * 5.0f;
    EXPECT_LT(glm::dot(cam->transform()->position() - behind, car.forward()), 0.0f) << "behind the car";
    for (int i = 0; i < 8; ++i) {
        rt.RunSeconds(0.25, kDt);
        check("after the respawn at " + std::to_string((i + 1) * 0.25) + " s");
    }
    EXPECT_FLOAT_EQ(cuts[0]->fade->alpha(), 0.0f) << "faded in";
    EXPECT_FALSE(cuts[0]->notice->activeSelf()) << "the notice is gone";
}

}  // namespace

namespace {

// Counts the frames of play in which some landmark of the level (a ship, shark fins, a mesa, a piece of
// railway track) lies inside the driving picture on an upright phone, below the HUD, in front of the
// camera and nearer than the fog's end.
class LandmarkSightings : public brimstack::FrameObserver {
  public:
    void AfterFrame(Runtime& rt) override {
        auto* level = LevelManager::Instance();
        if (!level || level->currentState != LevelManager::State::Playing)
            return;
        const Camera* cam = Camera::main();
        GameObject* marks = rt.ActiveScene().Find("Landmarks");
        if (!cam || !marks)
            return;
        ++frames;
        const Transform& eye = *cam->transform();
        const float ty = std::tan(glm::radians(cam->fieldOfView) / 2), tx = ty * 540.0f / 960.0f;
        const float far = RenderSettings::fogEndDistance();
        auto seen = [&](const Vec3& p) {
            Vec3 v = glm::inverse(eye.rotation()) * (p - eye.position());
            // Below the HUD's band along the top (an eighth of the height).
            return v.z > 1 && glm::length(v) < far && std::abs(v.x / (v.z * tx)) <= 1 &&
                   v.y / (v.z * ty) <= 0.75f && v.y / (v.z * ty) >= -1;
        };
        for (int i = 0; i < marks->transform().childCount(); ++i) {
            Transform* m = marks->transform().GetChild(i);
            if (m->gameObject()->name().starts_with("Railway")) {
                for (int k = 0; k < m->childCount(); ++k)
                    if (m->GetChild(k)->gameObject()->name().starts_with("Track") &&
                        seen(m->GetChild(k)->position())) {
                        ++sighted;
                        return;
                    }
            } else if (seen(m->position())) {
                ++sighted;
                return;
            }
        }
    }
    int frames = 0, sighted = 0;
};

// Driving a level of each theme, its landmarks are in the ordinary driving picture much of the time, not
// only above its top edge or in bends.
TEST(CameraAndSoundsInLevel, EachThemesLandmarksAreInTheDrivingPicture) {
    Log::SetStderrLevel(LogLevel::Error);
    for (const char* scene : {"Level_1", "Level_5", "Level_10"}) {
        SCOPED_TRACE(scene);
        brimtest::TempDir dir;
        brimstack::Options o;
        o.headless = true;
        o.autopilot = true;
        o.scene = scene;
        o.seconds = 60;
        o.dataDir = dir.path().string();
        o.seed = 1;
        LandmarkSightings sightings;
        testing::internal::CaptureStdout();
        EXPECT_EQ(brimstack::RunHeadless(o, &sightings), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_GT(sightings.frames, 60 * 40) << "the level was played";
        const float share = static_cast<float>(sightings.sighted) / static_cast<float>(sightings.frames);
        RecordProperty(scene, std::to_string(share));
        EXPECT_GT(share, 0.4f) << "of the driving frames show a landmark";
    }
}

}  // namespace
