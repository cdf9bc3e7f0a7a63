// Static batching checked by pixels and draw calls: renderers sharing a mesh and a material are one
// draw, and whatever happens to one of them afterwards (moved, switched off and on, recoloured, put on
// a layer the camera leaves out) shows in the picture as it would without batching.
#include "RenderFixture.h"

#include <functional>

using namespace engine;
using rendertest::Near;
using rendertest::Rgb;

namespace {

// A behaviour that may move its object at any time: what it carries is not batched.
class Mover : public Behaviour {
    BRIM_TYPE(Mover)
  public:
    static void Describe(Fields&) {}
};

class StaticBatches : public rendertest::RenderTest {
  protected:
    static constexpr int kBoxes = 5;
    const Rgb kClear{51, 102, 204};

    void SetUp() override {
        RenderTest::SetUp();
        camera = MakeCamera({0.2f, 0.4f, 0.8f, 1});
        mesh = Primitive(PrimitiveShape::Box);
        material = std::make_unique<Material>();
        material->shader = "Unlit";
        material->SetColor({1, 0, 0, 1});
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(MakeBox(static_cast<float>(i - kBoxes / 2), 0));
    }

    // Starts over in an empty scene of its own (the batches are made again for it).
    void NewScene() {
        rt.SetActiveScene(std::make_unique<Scene>("Next"));
        camera = MakeCamera({0.2f, 0.4f, 0.8f, 1});
        boxes.clear();
    }

    // A 0.6 m box sharing the mesh and the material, 8 m ahead.
    GameObject* MakeBox(float x, float y, Transform* parent = nullptr) {
        GameObject* o = CreateObject("Box", parent);
        o->transform().SetPosition({x, y, 8});
        o->transform().SetLocalScale(Vec3(0.6f));
        o->AddComponent<MeshFilter>()->SetMesh(mesh);
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(material.get());
        return o;
    }

    // Where a point 8 m ahead lands on screen (60 degree vertical field of view).
    static int ScreenX(float x) { return kWidth / 2 + static_cast<int>(x / 8 / 0.57735f * (kHeight / 2)); }
    static int ScreenY(float y) { return kHeight / 2 + static_cast<int>(y / 8 / 0.57735f * (kHeight / 2)); }
    Rgb AtBox(int i, float y = 0) const {
        return At(ScreenX(static_cast<float>(i - kBoxes / 2)), ScreenY(y));
    }

    Camera* camera = nullptr;
    std::shared_ptr<Mesh> mesh;
    std::unique_ptr<Material> material;
    std::vector<GameObject*> boxes;
};

TEST_F(StaticBatches, RenderersSharingAMeshAndAMaterialAreOneDrawAndMovableOnesAreDrawnAlone) {
    Render();
    for (int i = 0; i < kBoxes; ++i)
        EXPECT_TRUE(Near(AtBox(i), {255, 0, 0})) << "box " << i << ": " << AtBox(i);
    EXPECT_EQ(renderer->stats().drawCalls, 1);

    // A box under an object with a behaviour may move with it any time: drawn on its own.
    NewScene();
    GameObject* holder = CreateObject("Holder");
    holder->AddComponent<Mover>();
    MakeBox(0, 2, &holder->transform());
    boxes.push_back(MakeBox(0, -2));  // and one more static one, for the next scene's first frame
    Render();
    EXPECT_EQ(renderer->stats().drawCalls, 2)
        << "the batch (made again for the new renderers) and the box alone";
    EXPECT_TRUE(Near(At(ScreenX(0), ScreenY(2)), {255, 0, 0})) << At(ScreenX(0), ScreenY(2));
    EXPECT_TRUE(Near(At(ScreenX(0), ScreenY(-2)), {255, 0, 0})) << At(ScreenX(0), ScreenY(-2));
}

TEST_F(StaticBatches, WhatHappensToABatchedRendererShowsInThePicture) {
    struct Case {
        const char* what;
        std::function<void(GameObject&, Material&, Camera&)> change;
        std::function<void(GameObject&, Material&)> later;  // then, after one more frame (may be empty)
        Rgb expected;                                       // at the box's place
        float movedTo;                                      // y of the box afterwards (0: stays)
    };
    const std::vector<Case> cases = {
        {"moved up",
         [](GameObject& o, Material&, Camera&) {
             o.transform().Translate({0, 2, 0});
         },
         nullptr, kClear, 2},
        {"switched off", [](GameObject& o, Material&, Camera&) { o.SetActive(false); }, nullptr, kClear, 0},
        {"switched off and on",
         [](GameObject& o, Material&, Camera&) { o.SetActive(false); },
         [](GameObject& o, Material&) { o.SetActive(true); },
         {255, 0, 0},
         0},
        {"its mesh filter destroyed",
         [this](GameObject& o, Material&, Camera&) { rt.Destroy(o.GetComponent<MeshFilter>()); }, nullptr,
         kClear, 0},
        {"renderer disabled",
         [](GameObject& o, Material&, Camera&) { o.GetComponent<MeshRenderer>()->SetEnabled(false); },
         nullptr, kClear, 0},
        {"recoloured",
         [](GameObject&, Material& m, Camera&) {
             m.SetColor({0, 1, 0, 1});
         },
         nullptr,
         {0, 255, 0},
         0},
        {"on a layer the camera leaves out",
         [](GameObject& o, Material&, Camera& c) {
             o.SetLayer(5);
             c.cullingMask = LayerMask(~(1u << 5));
         },
         nullptr, kClear, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewScene();
        material->SetColor({1, 0, 0, 1});
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(MakeBox(static_cast<float>(i - kBoxes / 2), 0));
        Render();
        ASSERT_TRUE(Near(AtBox(1), {255, 0, 0})) << AtBox(1);
        c.change(*boxes[1], *material, *camera);
        Render();
        if (c.later) {
            c.later(*boxes[1], *material);
            Render();
        }
        EXPECT_TRUE(Near(AtBox(1), c.expected)) << AtBox(1);
        if (c.movedTo != 0) {
            EXPECT_TRUE(Near(AtBox(1, c.movedTo), {255, 0, 0}))
                << "at its new place: " << AtBox(1, c.movedTo);
        }
        Rgb others = c.expected.g == 255 ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
        for (int i : {0, 2, 3, 4})
            EXPECT_TRUE(Near(AtBox(i), others)) << "box " << i << ": " << AtBox(i);
    }
}

// A member hears of its moves through its Transform's watches: moved itself or carried by a parent,
// it is drawn where it now is and stays in its batch; one given a new parent, a property block or
// another mesh is drawn on its own from then on, and one destroyed is drawn no more.
TEST_F(StaticBatches, AMovedMemberStaysInItsBatchWhereverItIsCarried) {
    NewScene();
    GameObject* holder = CreateObject("Holder");  // nothing on it moves it by itself
    for (int i = 0; i < kBoxes; ++i)
        boxes.push_back(MakeBox(static_cast<float>(i - kBoxes / 2), 0, &holder->transform()));
    GameObject* other = CreateObject("Other");
    Render();
    ASSERT_EQ(renderer->stats().drawCalls, 1);
    std::uint64_t walks = renderer->sceneWalks();

    boxes[1]->transform().Translate({0, 2, 0});
    Render();
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "moved itself";
    EXPECT_TRUE(Near(AtBox(1, 2), {255, 0, 0})) << AtBox(1, 2);
    EXPECT_TRUE(Near(AtBox(1), kClear)) << AtBox(1);
    EXPECT_EQ(renderer->sceneWalks(), walks) << "a move is no change of the hierarchy";

    holder->transform().Translate({0, -2, 0});
    Render();
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "carried by its parent";
    EXPECT_TRUE(Near(AtBox(1), {255, 0, 0})) << "box 1, back at 0: " << AtBox(1);
    EXPECT_TRUE(Near(AtBox(3, -2), {255, 0, 0})) << AtBox(3, -2);
    EXPECT_TRUE(Near(AtBox(3), kClear)) << AtBox(3);
    EXPECT_EQ(renderer->staticsReleased(), 0u);

    holder->transform().Translate({0, 2, 0});
    boxes[0]->transform().SetParent(&other->transform());
    other->transform().Translate({0, 2, 0});  // moved after the new parent took it: heard no more
    MaterialPropertyBlock green;
    green.SetColor(Material::kBaseColor, {0, 1, 0, 1});
    boxes[2]->GetComponent<MeshRenderer>()->SetPropertyBlock(green);
    boxes[3]->GetComponent<MeshFilter>()->SetMesh(Primitive(PrimitiveShape::Sphere));
    rt.Destroy(boxes[4]);
    Render();
    EXPECT_EQ(renderer->staticsReleased(), 3u);
    EXPECT_TRUE(Near(AtBox(0, 2), {255, 0, 0})) << "with its new parent: " << AtBox(0, 2);
    EXPECT_TRUE(Near(AtBox(0), kClear)) << AtBox(0);
    EXPECT_TRUE(Near(AtBox(1, 2), {255, 0, 0})) << "carried up again: " << AtBox(1, 2);
    EXPECT_TRUE(Near(AtBox(2), {0, 255, 0})) << "its own colour: " << AtBox(2);
    EXPECT_TRUE(Near(AtBox(3), {255, 0, 0})) << "the sphere: " << AtBox(3);
    EXPECT_TRUE(Near(AtBox(4), kClear)) << "destroyed: " << AtBox(4);
    EXPECT_EQ(renderer->stats().drawCalls, 3)
        << "the one left in the batch; the two boxes alone (red and green) in one instanced draw, the "
           "sphere in another";
}

TEST_F(StaticBatches, ManyStaticRenderersArrivingLaterAreBatchedTooAndTheFewAreDrawnAlone) {
    Render();
    ASSERT_EQ(renderer->stats().drawCalls, 1);
    MakeBox(0, 2);
    Render();
    EXPECT_EQ(renderer->stats().drawCalls, 2) << "one late box drawn alone";
    EXPECT_TRUE(Near(At(ScreenX(0), ScreenY(2)), {255, 0, 0}));
    for (int i = 0; i < 40; ++i)
        MakeBox(static_cast<float>(i % 5 - 2), -1 - 0.3f * static_cast<float>(i / 5));
    Render();
    EXPECT_EQ(renderer->stats().drawCalls, 2) << "drawn alone (in one instanced draw) the frame they came";
    Render();
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "then all in one batch";
    EXPECT_TRUE(Near(At(ScreenX(0), ScreenY(2)), {255, 0, 0}));
    EXPECT_TRUE(Near(At(ScreenX(1), ScreenY(-1)), {255, 0, 0}));
}

}  // namespace

// A rounded box 8 m ahead is drawn in full, one ten times its size 80 m ahead (the same on screen)
// with the coarse mesh, and one of that size 250 m ahead (beyond 2.5 times the coarse mesh's distance)
// with the farthest one, a plain box: batched or drawn alone.
TEST_F(StaticBatches, BuiltInRoundShapesFarAwayAreDrawnWithLessDetail) {
    auto triangles = [](PrimitiveDetail detail) {
        return static_cast<int>(MakePrimitiveMesh(PrimitiveShape::RoundedBox, detail)->triangles().size() /
                                3);
    };
    EXPECT_LT(triangles(PrimitiveDetail::Coarse), triangles(PrimitiveDetail::Full) / 4);
    EXPECT_EQ(triangles(PrimitiveDetail::Farthest), 12);
    for (bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "drawn alone" : "batched");
        NewScene();
        camera->farClipPlane = 400;
        mesh = Primitive(PrimitiveShape::RoundedBox);
        GameObject* holder = CreateObject("Holder");
        if (alone)
            holder->AddComponent<Mover>();
        MakeBox(0, 0, &holder->transform());
        GameObject* far = MakeBox(20, 0, &holder->transform());
        far->transform().SetPosition({20, 0, 80});
        far->transform().SetLocalScale(Vec3(6));
        GameObject* farthest = MakeBox(0, 0, &holder->transform());
        farthest->transform().SetPosition({0, -31.25f, 250});
        farthest->transform().SetLocalScale(Vec3(6));
        Render();
        EXPECT_EQ(renderer->stats().drawCalls, 3) << "one for each mesh";
        EXPECT_EQ(renderer->stats().triangles, triangles(PrimitiveDetail::Full) +
                                                   triangles(PrimitiveDetail::Coarse) +
                                                   triangles(PrimitiveDetail::Farthest));
        EXPECT_TRUE(Near(At(ScreenX(0), ScreenY(0)), {255, 0, 0})) << At(ScreenX(0), ScreenY(0));
        EXPECT_TRUE(Near(At(ScreenX(2), ScreenY(0)), {255, 0, 0}))
            << "the far one: " << At(ScreenX(2), ScreenY(0));
        EXPECT_TRUE(Near(At(ScreenX(0), ScreenY(-1)), {255, 0, 0}))
            << "the farthest one: " << At(ScreenX(0), ScreenY(-1));
    }
}
