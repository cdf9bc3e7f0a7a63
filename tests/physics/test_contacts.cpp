// Contacts and queries: trigger and collision callbacks (timing, receivers, contact data), what a
// destroyed or disabled collider still sends, the layer matrix, query masks and the settings file.
#include "tests/physics/PhysicsFixture.h"
#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace phystest {
namespace {

using Contacts = PhysicsFixture;

// A 1 m sphere flying along x at 1 m/s through a trigger box spanning x in [-1, 1].
struct Flyby {
    GameObject* trigger;
    GameObject* ball;
    ContactLog* triggerLog;
    ContactLog* ballLog;
};

Flyby MakeFlyby(PhysicsFixture& f, Scene& s, bool ballOnChild = false) {
    Flyby fb;
    fb.trigger = s.CreateObject("Gate");
    auto* box = fb.trigger->AddComponent<BoxCollider>();
    box->SetSize(Vec3(2, 2, 2));
    box->SetIsTrigger(true);
    fb.triggerLog = fb.trigger->AddComponent<ContactLog>();

    fb.ball = s.CreateObject("Ball");
    fb.ball->transform().SetPosition(Vec3(-3.01f, 0, 0));
    GameObject* shape = fb.ball;
    if (ballOnChild)
        shape = s.CreateObject("Shell", &fb.ball->transform());
    shape->AddComponent<SphereCollider>()->SetRadius(0.5f);
    Rigidbody* rb = fb.ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity(Vec3(1, 0, 0));
    fb.ballLog = fb.ball->AddComponent<ContactLog>();
    (void)f;
    return fb;
}

TEST_F(Contacts, TriggerEnterStayExitOnTheExpectedSteps) {
    Flyby fb = MakeFlyby(*this, scene());
    Steps(260);
    // The front of the ball (x + 0.5) passes -1 during step 76 (x = -3.01 + 0.02 n); the back
    // (x - 0.5) passes 1 during step 226.
    for (ContactLog* log : {fb.triggerLog, fb.ballLog}) {
        EXPECT_EQ(log->Count("TriggerEnter"), 1);
        EXPECT_EQ(log->First("TriggerEnter"), 76);
        EXPECT_EQ(log->First("TriggerStay"), 77);
        EXPECT_EQ(log->Count("TriggerStay"), 226 - 77);
        EXPECT_EQ(log->First("TriggerExit"), 226);
        EXPECT_EQ(log->Count("TriggerExit"), 1);
    }
    EXPECT_EQ(fb.triggerLog->lines.front(), "TriggerEnter Ball @76");
    EXPECT_EQ(fb.ballLog->lines.front(), "TriggerEnter Gate @76");
}

TEST_F(Contacts, ColliderOnAChildReportsToItsObjectAndToTheBodysObject) {
    Flyby fb = MakeFlyby(*this, scene(), true);
    GameObject* shell = fb.ball->transform().GetChild(0)->gameObject();
    ContactLog* shellLog = shell->AddComponent<ContactLog>();
    Steps(100);
    EXPECT_EQ(shellLog->First("TriggerEnter"), 76);
    EXPECT_EQ(fb.ballLog->First("TriggerEnter"), 76);
    EXPECT_EQ(fb.triggerLog->lines.front(), "TriggerEnter Shell @76");  // the collider, not the body
}

TEST_F(Contacts, VolumeOnABodyMeetsStaticVolumesAndSolids) {
    // A pickup zone (static volume) and a wall; a car-like body carrying a sensor volume of its own.
    GameObject* zone = Box("Zone", Vec3(0, 0, 5), Vec3(2));
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* rail = Box("Rail", Vec3(0, 0, 10), Vec3(2));
    GameObject* car = scene().CreateObject("Car");
    car->transform().SetPosition(Vec3(0, 0, 0));
    GameObject* sensor = Box("Sensor", Vec3(0, 0, 0), Vec3(0.5f), &car->transform());
    sensor->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* sensorLog = sensor->AddComponent<ContactLog>();
    Rigidbody* rb = Body(car);
    rb->SetUseGravity(false);
    rb->SetVelocity(Vec3(0, 0, 5));
    Steps(100);  // 5 m: through the zone, into the rail's space (the sensor passes through solids)
    EXPECT_EQ(zoneLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(zoneLog->Count("TriggerExit"), 1);
    EXPECT_EQ(sensorLog->Count("TriggerEnter"), 2);  // the zone, then the rail
    EXPECT_EQ(sensorLog->lines.front().rfind("TriggerEnter Zone", 0), 0u);
    EXPECT_GT(sensorLog->Count("TriggerStay"), 0);
    (void)rail;
    // Its own body's colliders are never reported to it.
    Box("Hull", car->transform().position(), Vec3(1), &car->transform());
    std::size_t before = sensorLog->lines.size();
    rb->SetVelocity(Vec3(0, 0, 0));
    car->transform().SetPosition(Vec3(0, 0, -20));
    Steps(3);
    for (std::size_t i = before; i < sensorLog->lines.size(); ++i) {
        EXPECT_EQ(sensorLog->lines[i].find("Hull"), std::string::npos) << sensorLog->lines[i];
    }
}

TEST_F(Contacts, StaticVolumesIgnoreStaticColliders) {
    GameObject* t = Box("Zone", Vec3(0), Vec3(4));
    t->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* log = t->AddComponent<ContactLog>();
    Box("Wall", Vec3(0), Vec3(1));
    Steps(5);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(Contacts, CollisionReportsBothSidesWithPointsNormalsAndImpactSpeed) {
    GameObject* floor = Floor();
    auto* floorLog = floor->AddComponent<ContactLog>();
    GameObject* box = Box("Crate", Vec3(0, 1.5f, 0), Vec3(1));
    Rigidbody* rb = Body(box, 2);
    auto* boxLog = box->AddComponent<ContactLog>();
    Steps(60);
    ASSERT_EQ(boxLog->Count("CollisionEnter"), 1);
    ASSERT_EQ(floorLog->Count("CollisionEnter"), 1);
    EXPECT_GT(boxLog->Count("CollisionStay"), 20);  // resting contact keeps reporting
    const Collision& onBox = boxLog->lastCollision;
    EXPECT_EQ(onBox.gameObject, floor);
    EXPECT_EQ(onBox.rigidbody, nullptr);
    ASSERT_GE(onBox.contactCount(), 1);
    EXPECT_NEAR(onBox.GetContact(0).normal.y, 1.0f, 1e-3f);  // away from the floor
    EXPECT_NEAR(onBox.GetContact(0).point.y, 0.0f, 0.05f);
    // Fell 1 m: impact at about sqrt(2 g h) = 4.4 m/s; the floor rises towards the box.
    EXPECT_NEAR(onBox.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.0f), 0.3f);
    const Collision& onFloor = floorLog->lastCollision;
    EXPECT_EQ(onFloor.rigidbody, rb);
    EXPECT_NEAR(onFloor.GetContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(onFloor.relativeVelocity.y, -onBox.relativeVelocity.y, 1e-5f);

    // Lifted away: one exit each.
    box->transform().SetPosition(Vec3(0, 5, 0));
    rb->SetVelocity(Vec3(0));
    Steps(3);
    EXPECT_EQ(boxLog->Count("CollisionExit"), 1);
    EXPECT_EQ(floorLog->Count("CollisionExit"), 1);
}

TEST_F(Contacts, DisabledOrDestroyedColliderSendsExitsToTheOtherSideOnly) {
    Flyby fb = MakeFlyby(*this, scene());
    Steps(100);  // inside the gate
    ASSERT_EQ(fb.triggerLog->Count("TriggerEnter"), 1);

    // Disabled: both sides still live and hear the exit at once.
    fb.ball->GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(fb.triggerLog->Count("TriggerExit"), 1);
    EXPECT_EQ(fb.ballLog->Count("TriggerExit"), 1);
    Steps(5);
    EXPECT_EQ(fb.triggerLog->Count("TriggerStay"), 100 - 77 + 1);  // nothing after the exit
    fb.ball->GetComponent<SphereCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(fb.triggerLog->Count("TriggerEnter"), 2);

    // Destroyed during a frame: the gate hears the exit when the ball goes; the ball hears nothing.
    Ref<ContactLog> ballLog(fb.ballLog);
    std::size_t ballLines = fb.ballLog->lines.size();
    struct Killer : Behaviour {
        Ref<GameObject> victim;
        void OnFrame() override {
            if (victim)
                Destroy(victim.get());
        }
    };
    auto* killer = scene().CreateObject("Killer")->AddComponent<Killer>();
    killer->victim = Ref<GameObject>(fb.ball);
    std::vector<std::string> seenByBall;
    Steps(1);  // start
    Steps(1);
    EXPECT_FALSE(ballLog);
    EXPECT_EQ(fb.triggerLog->Count("TriggerExit"), 2);
    EXPECT_EQ(fb.triggerLog->lines.back().rfind("TriggerExit Ball", 0), 0u);
    (void)ballLines;
    Steps(3);
    EXPECT_EQ(fb.triggerLog->Count("TriggerExit"), 2);
}

TEST_F(Contacts, CallbackThatDestroysTheOtherStopsItsFurtherReports) {
    // A coin that removes its own collider on the first touch: one enter, one exit, no stays.
    struct Coin : Behaviour {
        int enters = 0;
        void OnTriggerEnter(Collider&) override {
            ++enters;
            Destroy(GetComponent<BoxCollider>());
        }
    };
    Flyby fb = MakeFlyby(*this, scene());
    auto* coin = fb.trigger->AddComponent<Coin>();
    Steps(120);
    EXPECT_EQ(coin->enters, 1);
    EXPECT_EQ(fb.ballLog->Count("TriggerEnter"), 1);
    EXPECT_EQ(fb.ballLog->Count("TriggerStay"), 0);
    EXPECT_EQ(fb.ballLog->Count("TriggerExit"), 1);
    EXPECT_EQ(fb.ballLog->First("TriggerExit"), 76);  // at the end of that frame
}

TEST_F(Contacts, LayerMatrixLetsLayersPassThrough) {
    GameObject* ghostFloor = Floor(0);
    ghostFloor->SetLayer(9);
    GameObject* realFloor = Floor(-5);
    (void)realFloor;
    GameObject* a = Box("OnLayer8", Vec3(0, 2, 0), Vec3(1));
    a->SetLayer(8);
    Body(a);
    GameObject* b = Box("OnLayer0", Vec3(3, 2, 0), Vec3(1));
    Body(b);
    Physics::IgnoreLayerCollision(8, 9);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Steps(150);
    EXPECT_NEAR(a->transform().position().y, -4.5f, 0.05f);  // through to the lower floor
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f);

    // Moving an object to another layer takes effect at the next step.
    GameObject* c = Box("Mover", Vec3(6, 0.5f, 0), Vec3(1));
    Body(c);
    Steps(20);
    EXPECT_NEAR(c->transform().position().y, 0.5f, 0.05f);
    c->SetLayer(8);
    Steps(100);
    EXPECT_LT(c->transform().position().y, -4.0f);
}

TEST_F(Contacts, QueriesHonourMasksAndTheTriggerChoice) {
    GameObject* wall = Box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 1));
    GameObject* hidden = Box("Hidden", Vec3(0, 0, 3), Vec3(4, 4, 0.2f));
    hidden->SetLayer(Physics::kIgnoreRaycastLayer);
    GameObject* zone = Box("Zone", Vec3(0, 0, 2), Vec3(4, 4, 0.2f));
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    zone->SetLayer(5);

    RaycastHit hit;
    // Default: every layer but 2, triggers included.
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject(), zone);
    EXPECT_NEAR(hit.distance, 1.9f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit, Physics::kInfinity,
                                 Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject(), wall);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), 4.0f, Physics::DefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore));
    PhysicsSettings::SetQueriesHitTriggers(false);
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider->gameObject(), wall);
    PhysicsSettings::SetQueriesHitTriggers(true);

    auto all = Physics::RaycastAll(Vec3(0), Vec3(0, 0, 1), 100.0f, Physics::AllLayers);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->gameObject(), zone);
    EXPECT_EQ(all[1].collider->gameObject(), hidden);
    EXPECT_EQ(all[2].collider->gameObject(), wall);
    EXPECT_EQ(Physics::RaycastAll(Vec3(0), Vec3(0, 0, 1), 100.0f, LayerMask::Layer(5)).size(), 1u);

    // Overlaps count only real overlap, not a near miss.
    auto near = Physics::OverlapSphere(Vec3(0, 0, 6.05f), 0.5f);
    EXPECT_TRUE(near.empty());
    auto touching = Physics::OverlapSphere(Vec3(0, 0, 5.9f), 0.5f);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0]->gameObject(), wall);
    auto box = Physics::OverlapBox(Vec3(0, 0, 2.5f), Vec3(1, 1, 1));
    EXPECT_EQ(box.size(), 2u);  // the zone and the hidden pane
    EXPECT_EQ(Physics::OverlapBox(Vec3(0, 0, 2.5f), Vec3(1, 1, 1), Quat(1, 0, 0, 0), Physics::AllLayers,
                                  QueryTriggerInteraction::Ignore)
                  .size(),
              1u);
    EXPECT_EQ(
        Physics::OverlapBox(Vec3(0, 0, 2.5f), Vec3(1, 1, 1), Quat(1, 0, 0, 0), LayerMask::Layer(0)).size(),
        0u);
    // The box into a caller's room: the same colliders in the same order, cut at the room's size.
    Collider* room[4] = {};
    ASSERT_EQ(Physics::OverlapBoxNonAlloc(Vec3(0, 0, 2.5f), Vec3(1, 1, 1), room), 2);
    EXPECT_EQ(room[0], box[0]);
    EXPECT_EQ(room[1], box[1]);
    EXPECT_EQ(Physics::OverlapBoxNonAlloc(Vec3(0, 0, 2.5f), Vec3(1, 1, 1), std::span(room, 1)), 1);
    EXPECT_TRUE(Physics::CheckBox(Vec3(0, 0, 2.5f), Vec3(1, 1, 1)));
    EXPECT_FALSE(Physics::CheckBox(Vec3(0, 0, 2.5f), Vec3(1, 1, 1), Quat(1, 0, 0, 0), LayerMask::Layer(0)));
    EXPECT_FALSE(Physics::CheckBox(Vec3(0, 0, 6.05f), Vec3(0.5f)));  // a near miss
}

TEST_F(Contacts, QueriesSeeMovedObjectsAfterAStepOrASync) {
    GameObject* wall = Box("Wall", Vec3(0, 0, 5), Vec3(2));
    EXPECT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1)));
    wall->transform().SetPosition(Vec3(50, 0, 5));
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1)));
    wall->transform().SetPosition(Vec3(0, 0, 5));
    Steps(1);
    EXPECT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1)));
}

TEST(PhysicsSettingsFile, ReadsTheMatrixAndRefusesBrokenFiles) {
    Runtime rt;
    InstallPhysics(rt);
    PhysicsSettings::ResetToDefaults();
    std::string why;
    nlohmann::json good = nlohmann::json::parse(
        R"({"kind": "physics-settings", "gravity": [0, -5, 0], "ignoreLayerCollisions": [[3, 22], [8, 8]]})");
    ASSERT_TRUE(PhysicsSettings::Apply(good, &why)) << why;
    EXPECT_TRUE(PhysicsSettings::GetIgnoreLayerCollision(22, 3));
    EXPECT_TRUE(PhysicsSettings::GetIgnoreLayerCollision(8, 8));
    EXPECT_FALSE(PhysicsSettings::GetIgnoreLayerCollision(3, 8));
    EXPECT_EQ(PhysicsSettings::gravity(), Vec3(0, -5, 0));

    for (const char* bad : {R"({"gravity": [0, 1]})", R"({"ignoreLayerCollisions": [[3, 40]]})",
                            R"({"kind": "scene"})", R"({"gravityy": [0, -9.81, 0]})"}) {
        EXPECT_FALSE(PhysicsSettings::Apply(nlohmann::json::parse(bad), &why)) << bad;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(PhysicsSettings::gravity(), Vec3(0, -5, 0)) << "a refused file changes nothing";
    }

    // From content: a malformed file is reported with its name, the settings stay.
    brimtest::TempDir dir;
    std::ofstream(dir / "PhysicsSettings.json") << "{ \"gravity\": [0, -1, ";
    auto oldRoot = Resources::Root();
    Resources::SetRoot(dir.path());
    {
        LogCapture log;
        EXPECT_FALSE(PhysicsSettings::LoadFromContent());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "PhysicsSettings.json"));
    }
    EXPECT_EQ(PhysicsSettings::gravity(), Vec3(0, -5, 0));
    std::filesystem::remove(dir / "PhysicsSettings.json");
    EXPECT_TRUE(PhysicsSettings::LoadFromContent());  // no file: nothing to do
    Resources::SetRoot(oldRoot);

    // The shipped file is valid.
    Resources::SetRoot(BRIM_CONTENT_DIR);
    EXPECT_TRUE(PhysicsSettings::LoadFromContent());
    Resources::SetRoot(oldRoot);
    PhysicsSettings::ResetToDefaults();
}

// A body kept across scene loads keeps falling in the persistent scene's world.
TEST_F(Contacts, ABodyKeptAcrossLoadsStillSimulates) {
    GameObject* ball = rt.ActiveScene().CreateObject("Ball");
    ball->transform().SetPosition(Vec3(0, 10, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
    SceneManager::DontDestroyOnLoad(*ball);
    rt.SetActiveScene(std::make_unique<Scene>("Next"));
    rt.RunFrames(50, 0.02);  // one second of free fall: 4.9 m
    EXPECT_NEAR(ball->transform().position().y, 10.0f - 4.9f, 0.2f);
}

}  // namespace
}  // namespace phystest
