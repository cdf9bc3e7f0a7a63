// Scene drawing checked by pixels where the projection puts things: the clear colour where nothing is,
// a red box where it stands, fog pulling far things to its colour, an overlay camera over the base one,
// the sky gradient, culling and the GPU buffers made once per mesh.
#include "RenderFixture.h"
#include "engine/fx/PostProcessVolume.h"

using namespace engine;
using rendertest::Near;
using rendertest::Rgb;

namespace {

class SceneDraw : public rendertest::RenderTest {};

TEST_F(SceneDraw, ClearColourWhereNothingIsAndTheBoxWhereItStands) {
    MakeCamera({0.2f, 0.4f, 0.8f, 1});
    // 6 m ahead and 1.5 m to the right: right of the centre on screen.
    MakeShape({1.5f, 0, 6}, {1, 0, 0, 1});
    Render();
    Rgb clear{51, 102, 204};
    EXPECT_TRUE(Near(At(5, 5), clear)) << At(5, 5);
    EXPECT_TRUE(Near(At(kWidth / 2 - 20, kHeight / 2), clear)) << "left of the centre is empty";
    // x = w/2 + (1.5 / 6) / tan(30 deg) * (h / 2): about 103 px from the left at this size.
    EXPECT_TRUE(Near(At(103, kHeight / 2), {255, 0, 0})) << At(103, kHeight / 2);
    EXPECT_GT(renderer->stats().drawCalls, 0);
}

TEST_F(SceneDraw, TheFrontFacesOfABoxAreDrawnAndItsInsideIsNot) {
    MakeCamera({0, 0, 0, 1});
    // The camera inside a big box sees only back faces: nothing.
    GameObject* around = MakeShape({0, 0, 0}, {0, 1, 0, 1});
    around->transform().SetLocalScale(Vec3(10));
    Render();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 0})) << At(kWidth / 2, kHeight / 2);
}

TEST_F(SceneDraw, FogPullsFarObjectsTowardsItsColour) {
    MakeCamera({0, 0, 0, 1});
    FogSettings fog;
    fog.enabled = true;
    fog.mode = FogMode::Linear;
    fog.color = {1, 1, 1, 1};
    fog.startDistance = 10;
    fog.endDistance = 60;
    RenderSettings::SetFogSettings(fog);
    MakeShape({-1.2f, 0, 5}, {1, 0, 0, 1});                 // before the fog starts
    GameObject* far = MakeShape({6, 0, 40}, {1, 0, 0, 1});  // well inside it
    far->transform().SetLocalScale(Vec3(6));
    Render();
    Rgb nearBox = At(kWidth / 2 - 28, kHeight / 2);
    EXPECT_TRUE(Near(nearBox, {255, 0, 0})) << nearBox;
    // The far box's face is about 37 m away: about half way into the fog, so green and blue rise
    // towards white.
    Rgb farBox{0, 0, 0};
    for (int x = kWidth / 2; x < kWidth; ++x) {
        Rgb c = At(x, kHeight / 2);
        if (c.r > 200 && c.g > 60)
            farBox = c;
    }
    EXPECT_GT(farBox.g, 60) << farBox;
    EXPECT_LT(farBox.g, 200) << farBox;
    EXPECT_NEAR(farBox.g, farBox.b, 6);
}

TEST_F(SceneDraw, AnOverlayCameraDrawsOverTheBaseCamera) {
    Camera* base = MakeCamera({0, 0, 0, 1});
    MakeShape({0, 0, 6}, {1, 0, 0, 1});
    // The overlay sees only layer 5, where a green box stands in front of the red one from its view.
    GameObject* o = CreateObject("Overlay");
    auto* overlay = o->AddComponent<Camera>();
    overlay->renderType = CameraRenderType::Overlay;
    overlay->cullingMask = LayerMask::Layer(5);
    o->transform().SetPosition({0, 100, 0});
    GameObject* green = MakeShape({0, 100, 8}, {0, 1, 0, 1});
    green->SetLayer(5);
    green->transform().SetLocalScale(Vec3(0.5f));
    base->cullingMask = LayerMask(~LayerMask::Layer(5).value);
    Render();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {255, 0, 0})) << "not stacked yet";
    ASSERT_TRUE(base->AddToStack(overlay));
    Render();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 255, 0})) << At(kWidth / 2, kHeight / 2);
    // The overlay clears depth only: the base image shows around its box.
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2 + 10), {255, 0, 0})) << At(kWidth / 2, kHeight / 2 + 10);
    base->ClearStack();
    Render();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {255, 0, 0}));
}

TEST_F(SceneDraw, SkyClearsToAGradientFromHorizonToZenith) {
    Camera* cam = MakeCamera();
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->fieldOfView = 90;
    EnvironmentSettings env;
    env.skyColor = {0, 0, 1, 1};
    env.horizonColor = {1, 1, 1, 1};
    RenderSettings::SetEnvironment(env);
    cam->transform()->SetEulerAngles({-30, 0, 0});  // looking up a little
    Render();
    Rgb top = At(kWidth / 2, kHeight - 2), middle = At(kWidth / 2, kHeight / 2);
    EXPECT_LT(top.r, middle.r) << top << " vs " << middle;
    EXPECT_GT(top.b, 200);
}

TEST_F(SceneDraw, MeshesUploadOncePerVersionAndObjectsOutOfViewAreCulled) {
    MakeCamera();
    GameObject* box = MakeShape({0, 0, 6}, {1, 0, 0, 1});
    MakeShape({0, 0, -6}, {1, 0, 0, 1});  // behind the camera
    Render();
    EXPECT_EQ(renderer->stats().culled, 1);
    std::uint64_t uploads = renderer->meshUploads();
    Render();
    Render();
    EXPECT_EQ(renderer->meshUploads(), uploads) << "unchanged meshes stay on the GPU";
    Mesh* mesh = box->GetComponent<MeshFilter>()->sharedMesh();
    mesh->SetColors(std::vector<Color>(mesh->vertices().size(), Color{0, 1, 0, 1}));
    Render();
    EXPECT_EQ(renderer->meshUploads(), uploads + 1);
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), {0, 0, 0}, 12)) << "red times green vertex colour is black";
}

TEST_F(SceneDraw, MotionBlurLeavesAGhostOfAMovingBoxWhileTheVolumeIsOn) {
    Camera* cam = MakeCamera({0, 0, 0, 1});
    auto* volume = cam->gameObject()->AddComponent<PostProcessVolume>();
    MotionBlur& blur = volume->AddMotionBlur();
    blur.intensity = 1;
    blur.clamp = 0;  // no radial streak: only the blend with the frame before
    GameObject* box = MakeShape({-1.5f, 0, 6}, {1, 0, 0, 1});
    const int oldX = 17;  // where the box stood, left of the centre
    struct Case {
        bool on;
        const char* what;
    };
    for (Case c : {Case{true, "blurred"}, Case{false, "sharp"}}) {
        SCOPED_TRACE(c.what);
        blur.active = c.on;
        box->transform().SetPosition({-1.5f, 0, 6});
        Render();
        Render();
        EXPECT_TRUE(Near(At(oldX, kHeight / 2), {255, 0, 0}, 40)) << At(oldX, kHeight / 2);
        box->transform().SetPosition({1.5f, 0, 6});
        Render();
        Rgb ghost = At(oldX, kHeight / 2), now = At(kWidth - 1 - oldX, kHeight / 2);
        if (c.on) {
            EXPECT_GT(ghost.r, 60) << "the old place still shows some red: " << ghost;
            EXPECT_LT(ghost.r, 230) << ghost;
            EXPECT_GT(now.r, 25) << now;
        } else {
            EXPECT_TRUE(Near(ghost, {0, 0, 0})) << ghost;
            EXPECT_TRUE(Near(now, {255, 0, 0})) << now;
        }
    }
}

TEST_F(SceneDraw, UnknownShadersDrawAsLitWithOneWarning) {
    MakeCamera();
    GameObject* box = MakeShape({0, 0, 6}, {1, 0, 0, 1}, "Shiny");
    MakeShape({0, 3, 6}, {1, 0, 0, 1}, "Lit");
    box->GetComponent<MeshRenderer>()->sharedMaterial()->SetName("Chrome");
    LogCapture log;
    Render();
    Render();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // Lit: the face towards the camera is shaded, not the flat unlit red.
    Rgb c = At(kWidth / 2, kHeight / 2);
    EXPECT_GT(c.r, 40);
    EXPECT_LT(c.g, 40);
}

}  // namespace
