// The render-side data the game writes: materials (shared, own copies, property blocks, "_BaseMap"),
// cameras and their overlay stack, fog settings, motion blur, trails; and loading them from content.
#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Sets render data through components and static settings and reads it back, covering materials,
// cameras, fog, motion blur and trails. Tests that load content write JSON into a temporary
// directory through this helper, point the resource root at it and then load by path without the
// extension. Several checks depend on whether two handles reach the same object or separate
// copies, as with shared and own materials. Others depend on frame counts, as with the trail.
struct ContentDir {
    brimtest::TempDir temp;
    // Initialized from temp, so temp has to stay declared before it.
    std::filesystem::path dir = temp.path();
    // An output stream does not create missing directories, so the folder used by the test assets
    // is made up front.
    ContentDir() { std::filesystem::create_directories(dir / "fx"); }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before anything loads it.
    void Write(const std::string& path, const std::string& text) { std::ofstream(dir / path) << text; }
};

TEST(Materials, OwnCopyLeavesTheSharedMaterialAlone) {
    Runtime rt;
    InstallFx(rt);
    Material shared;
    shared.SetName("Ramp");
    shared.SetColor(Color{1, 0, 0, 1});
    Texture sea, desert;
    GameObject* a = CreateObject("A");
    GameObject* b = CreateObject("B");
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    ra->SetSharedMaterial(&shared);
    rb->SetSharedMaterial(&shared);

    // The first call to material() makes a copy for this renderer and later calls return the same
    // one. Reading sharedMaterial() makes no copy, which is why the second renderer still points
    // at the original below.
    Material* own = ra->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    EXPECT_EQ(own->name(), "Ramp (Instance)");
    EXPECT_EQ(ra->material(), own);  // made once
    own->SetTexture("_BaseMap", &desert);
    EXPECT_EQ(own->mainTexture(), &desert);
    EXPECT_EQ(shared.GetTexture("_BaseMap"), nullptr);
    EXPECT_EQ(rb->sharedMaterial(), &shared);
    EXPECT_EQ(own->color(), (Color{1, 0, 0, 1}));  // copied properties

    // A property block overrides for one renderer only.
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color{0, 1, 0, 1});
    // The block takes precedence over the material when this renderer's effective colour is read,
    // and writes nothing into the shared material.
    rb->SetPropertyBlock(block);
    EXPECT_EQ(rb->EffectiveColor("_BaseColor"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(shared.color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(ra->EffectiveColor("_BaseColor"), (Color{1, 0, 0, 1}));
    // Missing properties read as defaults.
    EXPECT_FALSE(shared.HasProperty("_Glow"));
    // Reading an absent property is allowed: a colour comes back white and a float comes back 0.
    EXPECT_EQ(shared.GetColor("_Glow"), Color::White());
    EXPECT_EQ(shared.GetFloat("_Glow"), 0.0f);

    MeshRenderer* bare = CreateObject("C")->AddComponent<MeshRenderer>();
    // With no shared material there is nothing to copy, so callers have to expect null here.
    EXPECT_EQ(bare->material(), nullptr);
}

TEST(Materials, LoadFromContentWithTextureSlots) {
    ContentDir c;
    c.Write(
        "fx/Sea.json",
        R"({"kind": "asset", "type": "Texture", "width": 256, "height": 256, "image": "images/sea.png"})");
    c.Write("fx/Ramp.json", R"({"kind": "asset", "type": "Material", "shader": "Unlit",
        "colors": [{"name": "_BaseColor", "value": "#FF8000"}],
        "textures": [{"name": "_BaseMap", "texture": {"asset": "fx/Sea"}}]})");
    // The misspelt key is deliberate: one unknown field makes the whole load return null and logs
    // an error that names the field.
    c.Write("fx/Bad.json", R"({"kind": "asset", "type": "Material", "colours": []})");
    Runtime rt;
    InstallFx(rt);
    RegisterFxTypes();
    Resources::SetRoot(c.dir);
    auto* m = Resources::Load<Material>("fx/Ramp");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader, "Unlit");
    ASSERT_NE(m->mainTexture(), nullptr);
    EXPECT_EQ(m->mainTexture()->width, 256);
    // The texture slot refers to another asset by path, so loading the material loads that texture
    // as well.
    EXPECT_EQ(m->mainTexture()->path(), "fx/Sea");
    // The green byte is hex 80, which is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(m->color().g, 0.502f, 0.01f);
    LogCapture log;
    EXPECT_EQ(Resources::Load<Material>("fx/Bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "field 'colours': unknown field"));
}

TEST(Cameras, MainCameraAndOverlayStack) {
    Runtime rt;
    InstallFx(rt);
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* untagged = CreateObject("Other");
    // This camera exists before the tagged one, so the lookup has to go by tag and not by creation
    // order.
    untagged->AddComponent<Camera>();
    GameObject* mainObj = CreateObject("Main");
    mainObj->SetTag("MainCamera");
    auto* main = mainObj->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), main);
    main->farClipPlane = 250;
    EXPECT_EQ(Camera::main()->farClipPlane, 250);

    auto* overlay = CreateObject("Preview")->AddComponent<Camera>();
    overlay->renderType = CameraRenderType::Overlay;
    auto* base = CreateObject("Base2")->AddComponent<Camera>();
    EXPECT_TRUE(main->AddToStack(overlay));
    // Adding a camera already in the stack reports success but leaves a single entry, as the list
    // comparison below shows.
    EXPECT_TRUE(main->AddToStack(overlay));  // once only
    LogCapture log;
    EXPECT_FALSE(main->AddToStack(base));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not an overlay camera"));
    EXPECT_EQ(main->StackedCameras(), (std::vector<Camera*>{overlay}));
    Destroy(overlay->gameObject());
    // Checked before ClearStack, so it is the destroyed overlay dropping out of the result by
    // itself that is tested.
    EXPECT_TRUE(main->StackedCameras().empty());
    main->ClearStack();
    EXPECT_TRUE(main->cameraStack.empty());
    mainObj->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(RenderSettingsTest, SceneFogAppliesAndEachRuntimeStartsWithDefaults) {
    {
        // The block ends this runtime before the second one is created, so any fog value carried
        // over would show up in the checks after it.
        Runtime rt;
        InstallFx(rt);
        RegisterFxTypes();
        // Values are applied at creation, so fill them in before the object comes alive.
        GameObject* o = CreateObject("Level");
        o->SetActive(false);
        auto* settings = o->AddComponent<SceneRenderSettings>();
        settings->fog.enabled = true;
        settings->fog.startDistance = 20;
        settings->fog.endDistance = 80;
        o->SetActive(true);
        EXPECT_TRUE(RenderSettings::fog());
        EXPECT_EQ(RenderSettings::fogStartDistance(), 20);
        RenderSettings::SetFogEndDistance(250);
        EXPECT_EQ(RenderSettings::fogEndDistance(), 250);
        // A value that is not a number is ignored and the earlier 20 stays.
        RenderSettings::SetFogStartDistance(NAN);
        EXPECT_EQ(RenderSettings::fogStartDistance(), 20);
    }
    Runtime rt;
    InstallFx(rt);
    EXPECT_FALSE(RenderSettings::fog());
    // Compared with a freshly built FogSettings, so the test still holds if the default distance
    // changes.
    EXPECT_EQ(RenderSettings::fogEndDistance(), FogSettings{}.endDistance);
}

TEST(PostProcess, MotionBlurOverrideOnlyWhenTheProfileHasIt) {
    Runtime rt;
    InstallFx(rt);
    auto* v = CreateObject("Volume")->AddComponent<PostProcessVolume>();
    EXPECT_EQ(v->motionBlur(), nullptr);
    MotionBlur* blur = nullptr;
    EXPECT_FALSE(v->TryGetMotionBlur(blur));
    // The returned reference is the volume's own override. The pointer obtained next leads to the
    // same object, so a write through it shows up in motionBlur().
    v->AddMotionBlur().intensity = 0.8f;
    ASSERT_TRUE(v->TryGetMotionBlur(blur));
    blur->active = true;
    EXPECT_TRUE(v->motionBlur()->active);
    EXPECT_FLOAT_EQ(v->motionBlur()->intensity, 0.8f);
}

TEST(Trails, PointsFollowTheObjectAndFade) {
    Runtime rt;
    InstallFx(rt);
    GameObject* o = CreateObject("Bullet");
    auto* t = o->AddComponent<TrailRenderer>();
    t->time = 0.5f;
    t->minVertexDistance = 0.1f;
    for (int i = 0; i < 60; ++i) {
        o->transform().SetPosition({0, 0, i * 0.15f});  // a point each frame, each lasting 30 frames
        rt.Frame(1.0 / 60);
    }
    EXPECT_NEAR(t->positionCount(), 30, 1);
    // Points last 0.5 s, or 30 frames, so after frame 59 the oldest is from about frame 30 or 31.
    // The tolerance of 0.16 is one 0.15 step plus rounding.
    EXPECT_NEAR(t->points().front().position.z, 31 * 0.15f, 0.16f);
    t->emitting = false;
    // With no new points, ten frames take ten off the tail, 30 to 20, and the next thirty empty
    // the trail.
    rt.RunFrames(10, 1.0 / 60);
    EXPECT_NEAR(t->positionCount(), 20, 1);
    rt.RunFrames(30, 1.0 / 60);
    EXPECT_EQ(t->positionCount(), 0);
    t->emitting = true;
    rt.Frame(1.0 / 60);
    // Switching emission back on places a point at once, although the object has not moved.
    EXPECT_EQ(t->positionCount(), 1);
    t->Clear();
    EXPECT_EQ(t->positionCount(), 0);
}

// Every fx type is known by name and a template carrying them loads, copies and keeps its values.
TEST(FxTypes, RegisteredAndCopiedFromTemplates) {
    ContentDir c;
    // The values are chosen to be told apart from defaults when they are read back from the copy.
    c.Write("fx/Smoke.json", R"({"kind": "template", "object": {"name": "Smoke", "components": [
        {"type": "ParticleSystem", "duration": 2, "looping": false, "emissionRateOverTime": 25,
         "bursts": [{"time": 0, "count": 12}], "stopAction": "Destroy", "playOnCreate": false},
        {"type": "ParticleSystemRenderer"},
        {"type": "TrailRenderer", "time": 0.4, "startWidth": 0.2},
        {"type": "SpriteRenderer", "color": [1, 0, 0], "flipX": true},
        {"type": "Camera", "farClipPlane": 300, "renderType": "Overlay"},
        {"type": "PostProcessVolume", "hasMotionBlur": true, "motionBlur": {"active": false, "intensity": 0.7}},
        {"type": "SceneRenderSettings", "fog": {"enabled": true, "endDistance": 150}}]}})");
    Runtime rt;
    InstallFx(rt);
    RegisterFxTypes();
    for (const char* name : {"ParticleSystem", "ParticleSystemRenderer", "Animator", "AnimationClip",
                             "AnimatorController", "Material", "Texture", "MeshRenderer", "SpriteRenderer",
                             "TrailRenderer", "Camera", "PostProcessVolume", "SceneRenderSettings"}) {
        EXPECT_NE(TypeRegistry::Find(name), nullptr) << name;
    }
    Resources::SetRoot(c.dir);
    auto* tpl = Resources::Load<Template>("fx/Smoke");
    ASSERT_NE(tpl, nullptr);
    GameObject* copy = Instantiate(*tpl->root());
    auto* ps = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->emissionRateOverTime(), 25);
    EXPECT_EQ(ps->stopAction, ParticleStopAction::Destroy);
    EXPECT_FALSE(ps->isPlaying());
    ASSERT_EQ(ps->bursts.size(), 1u);
    EXPECT_EQ(ps->bursts[0].count, 12);
    EXPECT_EQ(copy->GetComponent<TrailRenderer>()->startWidth, 0.2f);
    EXPECT_TRUE(copy->GetComponent<SpriteRenderer>()->flipX);
    EXPECT_EQ(copy->GetComponent<Camera>()->renderType, CameraRenderType::Overlay);
    // The override exists because hasMotionBlur is set, even though the override itself is
    // inactive.
    ASSERT_NE(copy->GetComponent<PostProcessVolume>()->motionBlur(), nullptr);
    EXPECT_FLOAT_EQ(copy->GetComponent<PostProcessVolume>()->motionBlur()->intensity, 0.7f);
    // Creating the copy was enough to apply the fog; no frame has run yet.
    EXPECT_TRUE(RenderSettings::fog());
    EXPECT_EQ(RenderSettings::fogEndDistance(), 150);

    // The copy's burst fires once and the stop action removes it when done.
    Ref<GameObject> alive(copy);
    ps->Play();
    rt.RunSeconds(0.1, 1.0 / 60);
    // 25 per second for 0.1 s makes 2.5, of which two whole particles are out, plus the burst of
    // 12.
    EXPECT_EQ(ps->totalEmitted(), 12u + 2u);
    // Long enough for the 2 s duration to end and the last particles to die, after which the
    // Destroy action removes the object.
    rt.RunSeconds(8, 1.0 / 60);
    EXPECT_FALSE(alive);
}

}  // namespace
