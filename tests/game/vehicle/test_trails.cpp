// Skid marks: when the player's and the AI's emitters start and end marks (with smoke and the
// drift sound), marks in mud, and the mark meshes themselves (vertices, UVs, triangles, colours,
// fading and removal).
#include "tests/game/vehicle/VehicleFixture.h"

#include "engine/fx/Renderer.h"

namespace vehicletest {
namespace {

// A kinematic car on a floor (its wheels see the ground but it moves only when told), with one
// emitter on the rear left wheel, smoke, and a recorder for the drift sound.
class Trails : public VehicleFixture {
  public:
    Trails() {
        Floor();
        car = Car(Vec3(0, 0.42f, 0));
        car.rb->SetIsKinematic(true);
        sound = car.root->AddComponent<SoundRecorder>();
        emitter = car.wheels[2]->gameObject()->AddComponent<TrailEmitter>();
        smoke = Particles("Smoke", car.wheels[2]->transform());
        emitter->tireSmokes = {Ref<ParticleSystem>(smoke)};
        skid = std::make_unique<Material>();
        mud = std::make_unique<Material>();
        emitter->material = Ref<Material>(skid.get());
        emitter->materialBrown = Ref<Material>(mud.get());
        Frames(5);
    }
    // One frame, the car moved `step` metres forward first.
    void Drive(int frames, float step = 0.25f) {
        for (int i = 0; i < frames; ++i) {
            car.root->transform().Translate(Vec3(0, 0, step), Space::World);
            Frames(1);
        }
    }

    TestCar car;
    SoundRecorder* sound = nullptr;
    TrailEmitter* emitter = nullptr;
    ParticleSystem* smoke = nullptr;
    std::unique_ptr<Material> skid, mud;
};

TEST_F(Trails, DriftOnTheGroundDrawsAMarkWithSmokeAndSound) {
    Drive(3);
    EXPECT_TRUE(emitter->trails.empty());
    emitter->Enabled = true;
    Drive(1);
    ASSERT_EQ(emitter->trails.size(), 1u);
    EXPECT_TRUE(emitter->trailing);
    EXPECT_TRUE(emitter->Active());
    EXPECT_TRUE(smoke->isPlaying());
    ASSERT_EQ(sound->calls, std::vector<bool>{true});
    Trail& mark = *emitter->trails[0];
    EXPECT_EQ(mark.Object()->name(), "Trail");
    EXPECT_EQ(mark.Object()->GetComponent<MeshRenderer>()->sharedMaterial(), skid.get());
    EXPECT_EQ(mark.Object()->GetComponent<MeshFilter>()->sharedMesh(), mark.GetMesh().get());
    Drive(9);
    EXPECT_EQ(mark.GetMesh()->vertexCount(), 20);  // one quad per frame at 0.25 m a frame

    // The drift ends: the mark is finished, smoke and squeal stop.
    emitter->Enabled = false;
    Drive(1);
    EXPECT_FALSE(emitter->trailing);
    EXPECT_TRUE(mark.Finished());
    EXPECT_FALSE(smoke->isPlaying());
    EXPECT_EQ(sound->calls, (std::vector<bool>{true, false}));
    Ref<GameObject> object(mark.Object());
    Drive(74);  // faded out after 1 s, so hidden before the 1.5 s mark, and kept to be drawn again
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_TRUE(emitter->trails.empty());

    // The next drift draws on the same object from nothing, with no new object or room.
    emitter->Enabled = true;
    std::uint64_t made = engine::Object().InstanceId();
    Drive(1);
    ASSERT_EQ(emitter->trails.size(), 1u);
    Trail& again = *emitter->trails[0];
    EXPECT_EQ(again.Object(), object.get());
    EXPECT_TRUE(object->activeSelf());
    EXPECT_FALSE(again.Finished());
    EXPECT_EQ(engine::Object().InstanceId(), made + 1) << "no object made but the probe";
    Drive(9);
    EXPECT_EQ(again.GetMesh()->vertexCount(), 20) << "the old mark's quads are gone";
}

TEST_F(Trails, AFinishedMarkIsHiddenAfterOneAndAHalfSecondsEvenIfStillVisible) {
    emitter->decayTime = 10;  // fades far slower than the removal
    emitter->Enabled = true;
    Drive(5);
    Ref<GameObject> object(emitter->trails[0]->Object());
    emitter->Enabled = false;
    Drive(1);
    ASSERT_TRUE(emitter->trails[0]->Finished());
    const float end = engine::Time::GameTime();
    while (engine::Time::GameTime() < end + 1.4f)
        Drive(1);
    EXPECT_TRUE(object->activeSelf());
    while (engine::Time::GameTime() < end + 1.6f)
        Drive(1);
    EXPECT_FALSE(object->activeSelf());
    EXPECT_FALSE(emitter->trails.empty()) << "still fading: only its object is hidden";
}

TEST_F(Trails, LeavingTheGroundEndsTheMark) {
    emitter->Enabled = true;
    Drive(5);
    ASSERT_TRUE(emitter->Active());
    car.root->transform().Translate(Vec3(0, 3, 0), Space::World);
    Frames(1);
    Frames(1);
    EXPECT_FALSE(emitter->Active());
    EXPECT_FALSE(emitter->trailing);
    EXPECT_EQ(sound->calls.back(), false);
}

TEST_F(Trails, MudEndsTheMarkAndDrawsBrownPiecesOfThreeSeconds) {
    emitter->Enabled = true;
    Drive(5);
    ASSERT_EQ(emitter->trails.size(), 1u);
    // Mud sets inMud and clears trailing; the next frame starts a brown mark.
    emitter->inMud = true;
    emitter->trailing = false;
    Drive(1);
    ASSERT_EQ(emitter->trails.size(), 2u);
    EXPECT_TRUE(emitter->trails[0]->Finished());
    Trail* brown = emitter->trails[1].get();
    EXPECT_EQ(brown->m.get(), mud.get());
    EXPECT_FALSE(smoke->isPlaying());
    EXPECT_EQ(sound->calls.back(), false);
    // The piece ends after 3 s of real time; the next frame (still in mud, on the ground) a new one starts.
    Drive(149);
    EXPECT_FALSE(brown->Finished());
    Drive(1);
    EXPECT_TRUE(brown->Finished());
    EXPECT_FALSE(emitter->trailing);
    Drive(1);
    EXPECT_TRUE(emitter->trailing);
    EXPECT_TRUE(emitter->Active());
    EXPECT_EQ(emitter->trails.back()->m.get(), mud.get());
}

TEST_F(Trails, DestroyAllRemovesEveryMarkAtOnce) {
    emitter->Enabled = true;
    Drive(5);
    emitter->Enabled = false;
    Drive(1);
    emitter->Enabled = true;
    Drive(3);
    ASSERT_EQ(emitter->trails.size(), 2u);
    Ref<GameObject> a(emitter->trails[0]->Object()), b(emitter->trails[1]->Object());
    emitter->DestroyAll();
    EXPECT_TRUE(emitter->trails[0]->Dead());
    EXPECT_FALSE(a->activeSelf()) << "hidden at once";
    Frames(1);  // the update dropped them; their objects wait to be drawn again
    EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(emitter->trails.empty());
    Destroy(emitter->gameObject());
    Frames(1);
    EXPECT_FALSE(a) << "the marks' objects go with their emitter";
    EXPECT_FALSE(b);
}

TEST_F(Trails, AiEmitterFollowsTheBodysYaw) {
    GameObject* body = car.root->transform().GetChild(0)->gameObject();  // "Body"
    emitter->isAI = true;
    emitter->body = Ref<Transform>(&body->transform());
    body->transform().SetLocalEulerAngles(Vec3(0, 180, 0));  // an AI car's body faces back
    Drive(2);
    EXPECT_TRUE(emitter->trails.empty());
    body->transform().SetLocalEulerAngles(Vec3(0, 200, 0));  // yawed out of 165..195
    Drive(2);
    EXPECT_TRUE(emitter->Active());
    body->transform().SetLocalEulerAngles(Vec3(0, 175, 0));  // inside 170..190: ends
    Drive(1);
    EXPECT_FALSE(emitter->Active());
    body->transform().SetLocalEulerAngles(Vec3(0, 150, 0));
    Drive(1);
    EXPECT_TRUE(emitter->Active());
    car.root->transform().Translate(Vec3(0, 2, 0), Space::World);  // above 1.5 m
    Frames(1);
    EXPECT_FALSE(emitter->Active());
    EXPECT_TRUE(sound->calls.empty());  // AI marks make no sound and no smoke
    EXPECT_FALSE(smoke->isPlaying());
}

TEST_F(VehicleFixture, EmitterWithoutAVehicleWarns) {
    LogCapture log;
    scene().CreateObject("Loose")->AddComponent<TrailEmitter>();
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Tire trail couldn't find parent vehicle"));
}

// The mark as mesh data.
class TrailMesh : public VehicleFixture {
  public:
    TrailMesh() {
        follow = scene().CreateObject("Wheel");
        Frames(1);
    }
    // Moves the followed point along z, then updates the mark once (a frame's time apart).
    void Sample(Trail& t, float dz = 0.2f) {
        follow->transform().Translate(Vec3(0, 0, dz), Space::World);
        Frames(1);
        t.Update();
    }
    GameObject* follow;
};

TEST_F(TrailMesh, QuadsVerticesUvsAndTriangles) {
    follow->transform().SetPosition(Vec3(5, 0, 0));
    Trail t(&follow->transform(), nullptr, 1.0f, 0, false, Vec3(0, 0.02f, 0), 0.4f);
    Sample(t);
    Sample(t);
    Sample(t, 0.05f);  // under 0.1 m: nothing new
    Sample(t);
    const Mesh& m = *t.GetMesh();
    ASSERT_EQ(m.vertexCount(), 6);
    // p -/+ right * width / 2, p = followed point + offset.
    EXPECT_EQ(m.vertices()[0], Vec3(4.8f, 0.02f, 0.2f));
    EXPECT_EQ(m.vertices()[1], Vec3(5.2f, 0.02f, 0.2f));
    EXPECT_NEAR(m.vertices()[4].z, 0.65f, 1e-5f);
    EXPECT_EQ(m.uv()[0], Vec2(0, 1));
    EXPECT_EQ(m.uv()[1], Vec2(1, 1));
    EXPECT_EQ(m.triangles(), (std::vector<int>{3, 2, 1, 1, 2, 0, 5, 4, 3, 3, 4, 2}));
    // Without soft ends the first pair starts clear, later pairs white; everything fades meanwhile.
    ASSERT_EQ(m.colors().size(), 6u);
    EXPECT_EQ(m.colors()[0].a, 0.0f);
    EXPECT_NEAR(m.colors()[2].a, 1.0f - 3 * kDt, 1e-5f);  // added, then three updates of fading
    EXPECT_NEAR(m.colors()[4].a, 1.0f - kDt, 1e-5f);
}

TEST_F(TrailMesh, SoftSourceKeepsTheNewestEndClear) {
    Trail t(&follow->transform(), nullptr, 1.0f, 0, true, Vec3(0), 0.1f);
    for (int i = 0; i < 3; ++i)
        Sample(t);
    const Mesh& m = *t.GetMesh();
    ASSERT_EQ(m.colors().size(), 6u);
    EXPECT_EQ(m.colors()[5].a, 0.0f);
    EXPECT_EQ(m.colors()[4].a, 0.0f);
    EXPECT_NEAR(m.colors()[3].a, 1.0f - kDt, 1e-5f);  // whitened once more than 3 colours existed
    EXPECT_EQ(m.colors()[1].a, 0.0f);                 // at that time only 2 existed: never whitened
}

TEST_F(TrailMesh, RoughnessSkipsSamples) {
    Trail t(&follow->transform(), nullptr, 1.0f, 2, false, Vec3(0), 0.1f);
    for (int i = 0; i < 7; ++i)
        Sample(t);
    EXPECT_EQ(t.GetMesh()->vertexCount(), 6);  // samples on updates 1, 4 and 7
}

TEST_F(TrailMesh, FinishedMarkFadesOutThenDies) {
    Trail t(&follow->transform(), nullptr, 0.2f, 0, false, Vec3(0), 0.1f);
    for (int i = 0; i < 4; ++i)
        Sample(t);
    Ref<GameObject> object(t.Object());
    t.Finish();
    int updates = 0;
    while (!t.Dead() && updates < 100) {
        Sample(t);
        ++updates;
    }
    // The newest pair, at 0.9, fades by dt / decay = 0.1 per update: clear after 9 or 10 updates
    // (rounding), dead on the next.
    EXPECT_GE(updates, 10);
    EXPECT_LE(updates, 11);
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->activeSelf()) << "hidden at once, kept to be drawn again";
    EXPECT_LE(t.GetMesh()->vertexCount(), 8);  // a finished mark grows no more
}

TEST_F(TrailMesh, ALongMarkKeepsOnlyWhatStillShows) {
    // A 0.2 s fade at 60 frames a second: about a dozen pairs show at a time, however long the mark.
    Trail t(&follow->transform(), nullptr, 0.2f, 0, false, Vec3(0), 0.1f);
    const Mesh& m = *t.GetMesh();
    // Growing, then adding a pair at the head as one goes at the tail: after every update the mesh
    // holds the strip of its own length (quads from the oldest pair on, UVs across each pair).
    for (int i = 0; i < 300; ++i) {
        Sample(t);
        std::vector<int> tris;
        std::vector<Vec2> uvs;
        for (int n = 2; n <= m.vertexCount(); n += 2) {
            uvs.insert(uvs.end(), {Vec2(0, 1), Vec2(1, 1)});
            if (n >= 4)
                tris.insert(tris.end(), {n - 1, n - 2, n - 3, n - 3, n - 2, n - 4});
        }
        ASSERT_EQ(m.triangles(), tris) << "update " << i;
        ASSERT_EQ(m.uv(), uvs) << "update " << i;
    }
    EXPECT_LE(m.vertexCount(), 2 * 16);
    EXPECT_GE(m.vertexCount(), 2 * 11);
    // Still one strip: the oldest pair is the one about to vanish, the quads index it from 0 on.
    ASSERT_EQ(m.triangles().size(), static_cast<std::size_t>(3 * (m.vertexCount() - 2)));
    EXPECT_EQ(std::vector<int>(m.triangles().begin(), m.triangles().begin() + 6),
              (std::vector<int>{3, 2, 1, 1, 2, 0}));
    EXPECT_EQ(m.colors().size(), m.vertices().size());
    EXPECT_GT(m.colors().back().a, 0.85f);  // the newest pair, faded once
    EXPECT_NEAR(m.vertices().back().z - m.vertices().front().z, 0.2f * (m.vertexCount() / 2 - 1), 1e-3f);
}

}  // namespace
}  // namespace vehicletest
