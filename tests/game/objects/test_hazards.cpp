// Hazards and set pieces on the flat test road, from their content templates where the template is
// what is under test, else assembled in place: one reaction per impact, the rocket's blast range, the
// train's Over-then-Playing, coin carriers, the gun's bullet pool, activation once, guard-rail avoidance.
#include "RoadFixture.h"
#include "tests/game/vehicle/PlayerTestSupport.h"

#include "engine/audio/AudioSource.h"
#include "engine/fx/Animator.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "game/ai/MovingTrain.h"
#include "game/ai/MovingTruckBackCollision.h"
#include "game/ai/RailRoadBlocker.h"
#include "game/ai/RailroadSign.h"
#include "game/objects/Arrow.h"
#include "game/objects/BoxingGlove.h"
#include "game/objects/CollisionEffects.h"
#include "game/objects/Cone.h"
#include "game/objects/Cruiseship.h"
#include "game/objects/Damageable.h"
#include "game/objects/DeadStickman.h"
#include "game/objects/MachineGunScript.h"
#include "game/objects/RPGMan.h"
#include "game/objects/ResetPosition.h"
#include "game/objects/RotationTrigger.h"
#include "game/objects/Shark.h"
#include "game/objects/Stickman.h"
#include "game/vehicle/GuardRailAvoider.h"
#include "game/vehicle/VibrationPoint.h"

using namespace engine;
using namespace Wrenfold::Brimstack;
using namespace Wrenfold::Brimstack::Objects;
using Project::Codes::Scripts::Core::Damageable;
using roadtest::FakeAI;
using Wrenfold::Brimstack::Environment::MachineGunScript;

namespace {

// The tests call a component's own OnCollisionEnter, OnTriggerEnter or Activate with colliders
// they pick, so an impact happens at a known frame instead of depending on the physics step. Time
// then moves on through Frames and Seconds, and the checks read counters and state off the
// component.
class Hazards : public roadtest::RoadFixture {
  protected:
    // A contact from the other object's side as the physics step reports it.
    static Collision Hit(Collider& other, const Vec3& at) {
        // The rigidbody is whatever body the collider is attached to, so a collider on a child
        // still names its car's body, while gameObject is the child itself. Of the contact only
        // the point is filled in, so a reaction tested through Hit must not count on other contact
        // data.
        Collision c;
        c.collider = &other;
        c.gameObject = other.gameObject();
        c.rigidbody = other.attachedRigidbody();
        ContactPoint p;
        p.point = at;
        c.contacts.push_back(p);
        return c;
    }
    // The list comes back by value and grows over the whole test, so a caller that wants the
    // pulses of one stretch has to note the size before it and compare afterwards.
    std::vector<int> Vibrations() { return recorders_->haptics.Vibrations(); }
    // One second is 60 frames. The added 0.5 rounds to the nearest frame, since a product such as
    // 1.1 * 60 can land just beside 66 in floating point and the cast alone would cut a frame off.
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
};

// Five contacts are sent and four count: health goes 3, 2, (latched) 2, 1, 0 and then -1. The
// repair sets it back to 3 instead of adding to it, which the hit made after the explosion proves.
TEST_F(Hazards, ADamageableObjectCountsOneHitPerLatchAndExplodesOnTheThird) {
    GameObject* barrel = Drop("templates/setpieces/Barrel", {0, 0, 80});
    auto& d = *barrel->GetComponent<Damageable>();
    auto* body = barrel->GetComponent<Rigidbody>();
    body->SetMass(5000);  // the throw does not depend on the mass
    Frames(2);
    d.OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 79.5f}));
    d.OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 79.5f}));
    EXPECT_EQ(d.health, 2) << "a second contact within timeBetweenCollision counts nothing";
    // 1.1 s is 66 frames, enough to outlast the latch, so the next contact counts again. The same
    // wait stands before each later hit.
    Seconds(1.1);
    d.OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 79.5f}));
    Seconds(1.1);
    EXPECT_EQ(d.health, 1);
    d.OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 79.5f}));
    Frames(2);
    EXPECT_GT(body->velocity().y, 5.0f) << "thrown up, heavy as it is";
    EXPECT_EQ(d.health, 0);
    Seconds(1.1);
    d.OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 79.5f}));
    EXPECT_EQ(d.health, -1) << "hits before the repair count down below 0";
    // The explosion was 2 frames and 1.1 s ago, so this wait ends about 3.63 s after it, just past
    // the 3.5 s repair.
    Seconds(2.5);
    EXPECT_EQ(d.health, 3) << "whole again 3.5 s after the explosion";
    EXPECT_EQ(d.Hits(), 4);
}

// The AI car's hit takes the latch as well, so the player's hit right after it is swallowed
// without a vibration. That leaves exactly one entry of 500 at the end, from the player's second
// try.
TEST_F(Hazards, CollisionEffectsVibrateOnlyForThePlayerAndReopenAfterAMoment) {
    GameObject* crate = CreateObject("Crate");
    crate->transform().SetPosition({0, 0.5f, 90});
    auto* fx = crate->AddComponent<Core::CollisionEffects>();
    MakeAICar({4, 0, 90});
    Collider& ai = *aiCars_.back()->GetComponentInChildren<BoxCollider>();
    Frames(1);
    fx->OnCollisionEnter(Hit(ai, {3, 0.5f, 90}));
    EXPECT_EQ(fx->Reactions(), 1);
    EXPECT_TRUE(Vibrations().empty()) << "an AI race car gets sparks and sound, no vibration";
    fx->OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 89}));
    EXPECT_EQ(fx->Reactions(), 1) << "latched";
    Seconds(0.8);
    fx->OnCollisionEnter(Hit(CarCollider(), {0, 0.5f, 89}));
    EXPECT_EQ(fx->Reactions(), 2);
    EXPECT_EQ(Vibrations(), std::vector<int>{500});
}

// A crash knocks the car back 0.1 m: the whole car, its body with it, never the collider child that
// touched on its own (which would leave the collision box behind the body for good).
TEST_F(Hazards, CrashKnockBackMovesTheWholeCarNotItsTouchingCollider) {
    GameObject* crate = CreateObject("Crate");
    crate->transform().SetPosition({0, 0.5f, 90});
    auto* fx = crate->AddComponent<Core::CollisionEffects>();
    GameObject* truckBack = CreateObject("TruckBack");
    truckBack->transform().SetPosition({0, 0.5f, 95});
    auto* back = truckBack->AddComponent<MovingTruckBackCollision>();
    Frames(1);
    Collider& box = CarCollider();
    ASSERT_NE(box.gameObject(), Player().gameObject()) << "the car's collider sits on a child";
    // The local position is what gives a wrong move away: pushing the touched child would change
    // it and leave the root where it was, while moving the root leaves it untouched.
    const Vec3 localBox = box.transform()->localPosition();
    // The first round goes through CollisionEffects on the crate, the second through
    // MovingTruckBackCollision, because both knock the car back and must do it the same way.
    for (int hit = 0; hit < 2; ++hit) {
        SCOPED_TRACE(hit);
        // Position and heading are read anew each round, since the first hit has already shifted
        // the car and frames have run in between.
        const Vec3 root = CarRoot().position();
        const Vec3 forward = CarRoot().forward();
        if (hit == 0)
            fx->OnCollisionEnter(Hit(box, root + forward * 2.0f));
        else
            back->OnCollisionEnter(Hit(box, root + forward * 2.0f));
        // No frame runs between the hit and this check, so the knock back has to be complete when
        // OnCollisionEnter returns. A physics step in between would blur the 0.1 mm tolerance.
        EXPECT_NEAR(glm::distance(CarRoot().position(), root - forward * 0.1f), 0.0f, 1e-4f);
        EXPECT_EQ(box.transform()->localPosition(), localBox) << "the collider stays on the body";
        Seconds(0.8);
    }
}

TEST_F(Hazards, AConePushedOffTheWorldIsRemovedBelowTheKillHeight) {
    GameObject* cone = Drop("templates/setpieces/Cone", {0, 0, 60});
    // The Ref turns false once the object is destroyed, so it can be asked after the removal, when
    // the plain pointer may no longer be used.
    Ref<GameObject> ref(cone);
    Frames(2);
    cone->GetComponent<Cone>()->OnCollisionEnter(Hit(CarCollider(), {0, 0.4f, 59.7f}));
    EXPECT_EQ(Vibrations(), std::vector<int>{100});
    // The spot is moved by hand to either side of the limit. One metre of margin is far more than
    // the cone falls in two frames, so -19 cannot slip below -20 by itself.
    cone->transform().SetPosition({40, -19, 60});
    Frames(2);
    EXPECT_TRUE(ref) << "still above -20";
    cone->transform().SetPosition({40, -21, 60});
    Frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(Hazards, TheRocketBlastReachesExactlyItsRangeAndEachAICarOnce) {
    GameObject* man = Drop("templates/setpieces/RPGMan", {10, 0, 100});
    auto& rpg = *man->GetComponent<RPGMan>();
    rpg.bulletTimeToReachTarget = 0.5f;
    // This first man is never activated. It only supplies the aim point, range and force, and the
    // copies fired below are dropped at the same place, so they share its aim point.
    const Vec3 aim = rpg.aimTransform->position();
    // Two AI cars: one with two colliders inside the range, one just outside it.
    FakeAI& near = MakeAICar(aim + Vec3(0, 0, 1.5f));
    // The bumper is a child of the near car and so belongs to the same rigidbody. A blast that
    // walks over colliders meets that body twice, which is the case the last check is about.
    GameObject* extra = CreateObject("Bumper", &near.transform()->gameObject()->transform());
    extra->SetLayer(kAILayer);
    extra->AddComponent<BoxCollider>()->SetSize(Vec3(1.6f, 0.4f, 0.4f));
    FakeAI& far = MakeAICar(aim + Vec3(rpg.explosionRange + 3.0f, 0, 0));
    // The cars must be dynamic for a push to show up as velocity, and free of gravity so that the
    // far car's velocity stays exactly zero when nothing pushes it.
    for (FakeAI* ai : {&near, &far}) {
        ai->GetComponent<Rigidbody>()->SetIsKinematic(false);
        ai->GetComponent<Rigidbody>()->SetUseGravity(false);
    }
    Player().CarBody()->SetIsKinematic(true);  // held exactly where it is put
    struct Case {
        float distance;
        bool hit;
    };
    // The two cases sit on the edge: at exactly explosionRange the player is hit, 0.1 m further
    // out he is not. The limit itself therefore belongs to the range.
    for (Case c : {Case{rpg.explosionRange, true}, Case{rpg.explosionRange + 0.1f, false}}) {
        SCOPED_TRACE(c.distance);
        GameObject* copy = Drop("templates/setpieces/RPGMan", {10, 0, 100});
        auto& r = *copy->GetComponent<RPGMan>();
        r.bulletTimeToReachTarget = 0.5f;
        r.Activate(true);
        r.Activate(false);  // while aiming, false changes nothing
        // 40 frames are about 0.67 s, longer than the 0.5 s flight. The car is put back before
        // every frame, so its distance is right at whichever frame the rocket goes off.
        for (int i = 0; i < 40; ++i) {
            // The car waits at the given distance from the marker, across the road.
            CarRoot().SetPositionAndRotation(aim + Vec3(-c.distance, 0, 0), math::Identity());
            Player().CarBody()->SetVelocity(Vec3(0.0f));
            Frames(1);
        }
        EXPECT_EQ(r.Blasts(), 1);
        EXPECT_EQ(r.PlayerHits(), c.hit ? 1 : 0);
        // The spent copy goes before the next round drops its own at the same spot.
        engine::Destroy(copy);
    }
    EXPECT_GT(glm::length(near.GetComponent<Rigidbody>()->velocity()), 0.1f);
    EXPECT_EQ(far.GetComponent<Rigidbody>()->velocity(), Vec3(0.0f));
    // Pushed once per body: a second collider does not double the push.
    const float once = glm::length(near.GetComponent<Rigidbody>()->velocity());
    // The loop fired two rockets, hence the factor 2 for one push from each, and 1.01 leaves one
    // percent for rounding. A push per collider would come to twice that much.
    EXPECT_LT(once, 2.0f * static_cast<float>(rpg.explosionForce) * 0.02f * 1.01f);
}

TEST_F(Hazards, AGloveStoppedByAHitReturnsAndPushesAtMostOnceASecond) {
    GameObject* root = Drop("templates/setpieces/BoxingGlove", {8, 0, 120});
    GameObject* glove = root->transform().Find("Glove")->gameObject();
    auto& g = *glove->GetComponent<BoxingGlove>();
    g.timeBetweenMoves = 0.1f;
    Frames(2);
    const Vec3 rest = g.firstPos;
    // The outward move has to be under way before the hit, or there would be no tween to stop.
    // Three more frames give the glove a measurable distance from its rest position.
    ASSERT_TRUE(RunUntil([&] { return g.forwardTween.IsActive(); }, 3));
    Frames(3);
    // This distance at the moment of the hit is the yardstick: six frames later the glove must be
    // nearer to rest than this, which an outward move carrying on would not give.
    const float out = glm::distance(glove->transform().position(), rest);
    g.OnCollisionEnter(Hit(CarCollider(), glove->transform().position()));
    EXPECT_FALSE(g.forwardTween.IsActive()) << "the outward move ends at the hit";
    EXPECT_EQ(g.Pushes(), 1);
    // After a hit the collider is a trigger, so the returning glove passes through the car instead
    // of shoving it. It turns solid again with the same one second that limits the pushes.
    EXPECT_TRUE(glove->GetComponent<SphereCollider>()->isTrigger());
    Collision again = Hit(CarCollider(), glove->transform().position());
    g.OnCollisionEnter(again);
    EXPECT_EQ(g.Pushes(), 1) << "within a second";
    Frames(6);
    EXPECT_LT(glm::distance(glove->transform().position(), rest), out) << "on its way back";
    Seconds(1.1);
    EXPECT_FALSE(glove->GetComponent<SphereCollider>()->isTrigger());
    // Something without a body is not pushed, and the glove is solid again a second later all the same.
    GameObject* post = CreateObject("Post");
    auto* postCollider = post->AddComponent<BoxCollider>();
    // The post has no Rigidbody, so the collision names no body to push. The count stays at 1, yet
    // the path that makes the glove solid again must still run to its end.
    g.OnCollisionEnter(Hit(*postCollider, glove->transform().position()));
    EXPECT_EQ(g.Pushes(), 1);
    Seconds(1.1);
    EXPECT_FALSE(glove->GetComponent<SphereCollider>()->isTrigger());
}

TEST_F(Hazards, TheGunCreatesAtMost21BulletsAndRefiresOnlyLandedOnes) {
    GameObject* gunman = Drop("templates/setpieces/Gunman", {8, 0, 200});
    auto& gun = *gunman->GetComponent<MachineGunScript>();
    // A very short interval lets all 21 shots leave well within the 1.5 s below, so the pool
    // limit, not the firing pace, is what stops the gun.
    gun.fireRate = 0.02f;
    gun.bulletSpeed = 2;  // slow: every bullet is still in flight when the 21st leaves
    Player().CarBody()->SetIsKinematic(true);
    // The target is 20 m to the side, and at speed 2 a bullet needs about 10 s to get there. After
    // 1.5 s the first one has covered some 3 m, so none has landed yet.
    CarRoot().SetPosition(gunman->transform().position() + Vec3(-20, 0.5f, 0));
    Frames(1);
    gun.Activate(true);
    Seconds(1.5);
    EXPECT_EQ(gun.counter, 21);
    EXPECT_EQ(gun.Shots(), 21);
    // The counter tells how many bullets were made, and this list holds those free to be fired
    // again. With all 21 in flight it is empty, and Shots can only rise past 21 once one returns
    // to it.
    EXPECT_TRUE(gun.bullets.empty());
    ASSERT_TRUE(RunUntil([&] { return gun.Shots() > 21; }, 15)) << "fires again once a bullet lands";
    EXPECT_GT(Time::GameTime(), 9.0f) << "not before the first one landed, some 10 s later";
    EXPECT_EQ(gun.counter, 21) << "no 22nd bullet is ever made";
}

TEST_F(Hazards, AGunOnARunOverGunmanCannotBeSwitchedOn) {
    GameObject* gunman = Drop("templates/setpieces/Gunman", {0, 0, 30});
    auto& gun = *gunman->GetComponent<MachineGunScript>();
    Frames(1);
    // The order matters here: the gunman is run over first and the gun activated after, so it is
    // the refusal to switch on that is tested, not the switching off of a running gun.
    gunman->GetComponent<Stickman>()->OnTriggerEnter(CarCollider());
    ASSERT_TRUE(gunman->GetComponent<Stickman>()->IsDead());
    gun.Activate(true);
    EXPECT_FALSE(gun.isActive);
    EXPECT_FALSE(gun.IsSwitchedOn());
}

TEST_F(Hazards, PedestriansFallOnlyForCarsAndCoinCarriersHandTheirCoinsToTheScore) {
    GameObject* walker = Drop("templates/setpieces/Walker", {0, 0, 40});
    GameObject* carrier = Drop("templates/setpieces/CoinMan", {0, 0, 60});
    Frames(2);
    auto& w = *walker->GetComponent<Stickman>();
    GameObject* traffic = CreateObject("Traffic");
    // Being on a layer other than the race cars' is the point of this collider: the walker ignores
    // it and stays alive, so it can still be used for the walking time at the end.
    traffic->SetLayer(9);
    w.OnTriggerEnter(*traffic->AddComponent<BoxCollider>());
    EXPECT_FALSE(w.IsDead()) << "a traffic car that is no race car";
    auto* limb = walker->transform().Find("Torso")->gameObject()->GetComponent<Rigidbody>();
    // Kinematic limbs follow the animation, dynamic ones the physics. The carrier's torso is
    // checked for the opposite further down, once it has been hit.
    EXPECT_TRUE(limb->isKinematic()) << "held by the animation";
    const int before = Level().Score();
    carrier->GetComponent<Stickman>()->OnTriggerEnter(CarCollider());
    EXPECT_EQ(Level().Score(), before + 3) << "three coins at once";
    Frames(60);
    EXPECT_EQ(Level().Score(), before + 3) << "and never again";
    EXPECT_FALSE(carrier->transform().Find("Torso")->gameObject()->GetComponent<Rigidbody>()->isKinematic());
    // The walker stops when its walking time runs out, and its animation with it.
    Seconds(6.2);
    EXPECT_FALSE(w.activated);
    EXPECT_TRUE(walker->GetComponent<Animator>()->isPlaybackStopped());
}

// A hit figure is a jointed ragdoll: only its torso is flung, and the head, arms and legs come along,
// each held at its joint to the part it hangs from, for every kind of figure the road uses.
TEST_F(Hazards, AHitFigureFliesOffAsOneRagdoll) {
    for (const char* kind : {"Stickman", "StickWoman", "CoinMan", "Walker", "Gunman"}) {
        SCOPED_TRACE(kind);
        GameObject* figure = Drop(std::string("templates/setpieces/") + kind, {0, 0, 40});
        Frames(2);
        // Each joint's point as the part carries it and as the part it hangs from carries it.
        struct Link {
            // Each joint is kept as one point in two local frames. While the joint holds, both map
            // to the same world point, so Gap measures how far it has been pulled open, wherever
            // the figure flies.
            Transform* part;
            Vec3 onPart;
            Transform* parent;
            Vec3 onParent;
            float Gap() const {
                return glm::distance(part->TransformPoint(onPart), parent->TransformPoint(onParent));
            }
        };
        std::vector<Link> links;
        for (Joint* j : figure->GetComponentsInChildren<Joint>(true)) {
            Transform* parent = j->connectedBody->transform();
            // The anchor is taken to world space and from there into the parent's frame before the
            // hit, so every gap starts at zero and later values are pure stretch.
            Vec3 at = j->transform()->TransformPoint(j->anchor);
            links.push_back({j->transform(), j->anchor, parent, parent->InverseTransformPoint(at)});
        }
        // Six joints tie seven bodies into one tree. If a template lost a joint, the gap checks
        // would simply skip that limb, so the count is asserted first.
        ASSERT_EQ(links.size(), 6u) << "spine, neck, two shoulders, two hips";
        std::vector<std::pair<Transform*, Vec3>> start;
        for (auto* b : figure->GetComponentsInChildren<Rigidbody>(true))
            start.push_back({b->transform(), b->transform()->position()});
        figure->GetComponent<Stickman>()->OnTriggerEnter(CarCollider());
        // The push stretches the joints within its step as the parts spin; they close up at once.
        float widest = 0, widestLater = 0;
        for (int f = 0; f < 48; ++f) {
            Frames(1);
            // Frames 0 to 5, the first tenth of a second, go into widest with its loose limit of
            // 0.75 m. The other 42 go into widestLater, where only 0.25 m is allowed.
            float& worst = f < 6 ? widest : widestLater;
            for (const Link& l : links)
                worst = std::max(worst, l.Gap());
        }
        EXPECT_LT(widest, 0.75f) << "a part tore away from the one it hangs from";
        EXPECT_LT(widestLater, 0.25f) << "a part hangs loose from the one it hangs from";
        for (Joint* j : figure->GetComponentsInChildren<Joint>(true))
            EXPECT_FALSE(j->broken()) << j->gameObject()->name();
        // The figure is flung towards smaller z. More than 4 m within 48 frames, or 0.8 s, means
        // over 5 m/s on average, and checking every part catches one that stayed behind while the
        // torso flew.
        for (const auto& [part, at] : start)
            EXPECT_GT(at.z - part->position().z, 4.0f) << part->gameObject()->name() << " was left behind";
        // The frame after Destroy lets the figure go before the next kind is dropped on the same
        // spot, where leftover parts would collide with it.
        Destroy(*figure);
        Frames(1);
    }
}

TEST_F(Hazards, ATrainHitStopsTheLevelForTwoSecondsAndIgnoresASecondHit) {
    GameObject* crossing = Drop("templates/setpieces/TrainCrossing", {0, 0, 200});
    auto& train = *crossing->GetComponentInChildren<MovingTrain>(true);
    Level().currentState = LevelManager::State::Playing;
    Frames(2);
    Collider& body = *train.GetComponent<BoxCollider>();
    (void)body;
    int respawns = 0;
    Level().OnRespawn.Subscribe([&] { ++respawns; });
    train.OnCollisionEnter(Hit(CarCollider(), {0, 1, 200}));
    EXPECT_EQ(Level().currentState, LevelManager::State::Over);
    Seconds(1);
    // This second hit comes 1 s into the stop. Had it restarted the wait, the level would stay
    // Over until 3 s, and the check for Playing at 2.1 s below would fail.
    train.OnCollisionEnter(Hit(CarCollider(), {0, 1, 200}));
    EXPECT_EQ(train.Hits(), 1) << "a hit while the first is handled is ignored";
    // The total is now 1.9 s, just short of the two seconds, and the 0.2 s further down takes it
    // to 2.1 s. The two checks bracket the moment of the respawn.
    Seconds(0.9);
    EXPECT_EQ(Level().currentState, LevelManager::State::Over);
    EXPECT_EQ(respawns, 0);
    Seconds(0.2);
    EXPECT_EQ(Level().currentState, LevelManager::State::Playing);
    EXPECT_EQ(respawns, 1);
    EXPECT_FALSE(train.collided);
}

TEST_F(Hazards, CrossingPiecesActOnceAndAnAIBreakGivesNoVibration) {
    GameObject* crossing = Drop("templates/setpieces/TrainCrossing", {0, 0, 200});
    auto& sign = *crossing->GetComponentInChildren<RailroadSign>(true);
    auto& barrier = *crossing->GetComponentInChildren<RailRoadBlocker>(true);
    Frames(2);
    Transform& arm = sign.Blocker->transform();
    const Quat start = arm.localRotation();
    sign.Activate(false);
    Seconds(1);
    EXPECT_EQ(arm.localRotation(), start) << "false changes nothing";
    sign.Activate(true);
    Seconds(1);
    const Quat down = arm.localRotation();
    // Multiplying by the inverse of the start rotation leaves only the swing itself, so the 80
    // degrees hold whatever pose the template gives the arm. A second swing would show up in the
    // exact comparison below.
    EXPECT_NEAR(glm::degrees(glm::angle(down * glm::inverse(start))), 80.0f, 0.5f);
    sign.Activate(true);
    Seconds(1);
    EXPECT_EQ(arm.localRotation(), down) << "the arm swings once";
    MakeAICar({0, 0, 150});
    // The Ref is taken before the break, because the barrier's object is destroyed later and only
    // the Ref can tell that it is gone.
    Ref<GameObject> ref(barrier.gameObject());
    barrier.OnTriggerEnter(*aiCars_.back()->GetComponentInChildren<BoxCollider>());
    EXPECT_TRUE(barrier.isBroken);
    EXPECT_TRUE(Vibrations().empty());
    EXPECT_TRUE(barrier.pieces.front()->useGravity());
    Seconds(2.1);
    EXPECT_FALSE(ref) << "gone 2 s later";
}

TEST_F(Hazards, SmallActivatablesAndTheSnapBackProp) {
    GameObject* arrow = Drop("templates/setpieces/Arrow", {8, 0, 50});
    arrow->GetComponent<Arrow>()->Activate(false);
    EXPECT_FALSE(arrow->activeSelf());
    arrow->GetComponent<Arrow>()->Activate(true);
    EXPECT_TRUE(arrow->activeSelf());
    GameObject* shark = Drop("templates/setpieces/Shark", {12, -4, 50});
    auto& s = *shark->GetComponent<Shark>();
    Ref<GameObject> sharkRef(shark);
    EXPECT_FALSE(s.animator->enabled());
    s.Activate(false);
    EXPECT_TRUE(s.activated) << "false starts a shark that has not started";
    ASSERT_TRUE(RunUntil([&] { return !sharkRef; }, 5)) << "its jump ends by removing it";
    GameObject* prop = CreateObject("Prop");
    prop->transform().SetPosition({5, 0, 70});
    auto* reset = prop->AddComponent<ResetPosition>();
    Frames(1);
    // The prop's home is z 70, set before the component was added. One centimetre short of
    // distanceToReset it stays, at exactly that distance it goes home, so the limit itself
    // triggers the reset.
    prop->transform().SetPosition({5, 0, 70 + reset->distanceToReset - 0.01f});
    Frames(1);
    EXPECT_EQ(reset->Resets(), 0) << "slightly less than the distance stays";
    prop->transform().SetPosition({5, 0, 70 + reset->distanceToReset});
    Frames(1);
    EXPECT_EQ(reset->Resets(), 1);
    EXPECT_EQ(prop->transform().position(), Vec3(5, 0, 70));
}

TEST_F(Hazards, GuardRailAvoidanceKeepsTheDriftOffWhileTouchingAndAQuarterSecondAfter) {
    auto* avoider =
        Player().gameObject()->GetComponentInChildren<Project::Codes::Scripts::Player::GuardRailAvoider>();
    ASSERT_NE(avoider, nullptr) << "the car carries its rail sensor";
    GameObject* rail = CreateObject("Rail");
    // The sensor tells a rail by its layer: this object is on 8, while the fence keeps the default
    // layer 0 and must not switch the drift off.
    rail->SetLayer(8);
    auto* railCollider = rail->AddComponent<BoxCollider>();
    GameObject* other = CreateObject("Fence");
    auto* fence = other->AddComponent<BoxCollider>();
    Frames(1);
    avoider->OnTriggerStay(*fence);
    EXPECT_TRUE(PlayerControllerProbe::driftEnable(Player())) << "layer 0 is no guard rail";
    // The overlap lasts 30 frames, or 0.5 s, twice the hold time. Drift would come back halfway
    // through the loop if the quarter second ran from the first overlap instead of being renewed
    // by each one.
    for (int i = 0; i < 30; ++i) {
        avoider->OnTriggerStay(*railCollider);
        Frames(1);
        EXPECT_FALSE(PlayerControllerProbe::driftEnable(Player()));
    }
    // The last overlap was reported before the loop's final frame, so 13 frames or 0.22 s have
    // passed here, still under 0.25 s. The next wait makes it 19 frames, about 0.32 s.
    Seconds(0.2);
    EXPECT_FALSE(PlayerControllerProbe::driftEnable(Player()));
    Seconds(0.1);
    EXPECT_TRUE(PlayerControllerProbe::driftEnable(Player())) << "0.25 s after the last overlap";
}

TEST_F(Hazards, HapticProbesPulseOverGroundThatIsNotRoadButNotOverAGapOrTheCarItself) {
    Player().CarBody()->SetIsKinematic(true);
    GameObject* grass = CreateObject("Grass");
    // The box is 10 m wide and 1 m high, so its top lies at y 0 and it spans x 35 to 45. A car at
    // x 40 is wholly above it, one at x 35 straddles its edge.
    grass->transform().SetPosition({40, -0.5f, 100});
    grass->AddComponent<BoxCollider>()->SetSize(Vec3(10, 1, 10));
    // The car is held a little above the ground with its own rail sensor lowered under the wheels: the
    // probes look through it.
    Transform* sensor = CarRoot().Find("RailSensor");
    ASSERT_NE(sensor, nullptr);
    sensor->SetLocalPosition(Vec3(0, -1.0f, 0));
    struct Case {
        const char* where;
        Vec3 at;
        int pulses;  // in one second
    };
    for (Case c :
         {Case{"on the road", {0, 2, 100}, 0}, Case{"over grass", {40, 2, 100}, 10},
          Case{"one side over grass", {35, 2, 100}, 10}, Case{"high over nothing", {300, 40, 100}, 0}}) {
        SCOPED_TRACE(c.where);
        CarRoot().SetPositionAndRotation(c.at, math::Identity());
        // A few frames pass after the jump before counting starts, so pulses left over from the
        // previous place do not fall into this case.
        Frames(3);
        const std::size_t before = Vibrations().size();
        Seconds(1);
        const std::vector<int> v = Vibrations();
        // The list holds the pulses of all cases so far, so only the growth counts. One pulse of
        // tolerance covers where the second happens to begin, and one side over grass pulses at
        // the same rate as both.
        EXPECT_NEAR(static_cast<double>(v.size() - before), c.pulses, 1.0);
        for (std::size_t i = before; i < v.size(); ++i)
            EXPECT_EQ(v[i], 50);
    }
}

TEST_F(Hazards, ARotationTriggerRespawnsTwoSecondsAfterEachEntryOnLayer13) {
    GameObject* trigger = Drop("templates/setpieces/RotationTrigger", {0, 0, 80});
    auto& rotation = *trigger->GetComponent<RotationTrigger>();
    int respawns = 0;
    Level().OnRespawn.Subscribe([&] { ++respawns; });
    GameObject* other = CreateObject("Prop");
    auto* prop = other->AddComponent<BoxCollider>();
    GameObject* roof = CreateObject("Roof");
    roof->SetLayer(RotationTrigger::WatchedLayer);
    auto* upsideDown = roof->AddComponent<BoxCollider>();
    Frames(1);
    // The prop is on another layer and schedules nothing. If it did, a third respawn would show up
    // in the totals below.
    rotation.OnTriggerEnter(*prop);
    rotation.OnTriggerEnter(*upsideDown);
    Seconds(0.5);
    rotation.OnTriggerEnter(*upsideDown);
    // Counted from the first entry this is 1.95 s, then come 2.05 s and 2.55 s. The second entry
    // was at 0.5 s, so its respawn falls due at 2.5 s, between the last two checks.
    Seconds(1.45);
    EXPECT_EQ(respawns, 0);
    Seconds(0.1);
    EXPECT_EQ(respawns, 1);
    Seconds(0.5);
    EXPECT_EQ(respawns, 2) << "each entry schedules its own respawn";
    Seconds(3);
    EXPECT_EQ(respawns, 2);
}

TEST_F(Hazards, ALyingFigureGoesLimpAndStiffAgainAtEachEntryOfThePlayer) {
    GameObject* figure = Drop("templates/setpieces/DeadStickman", {0, 0, 60});
    auto& dead = *figure->GetComponent<DeadStickman>();
    // Counts the bodies that physics moves: 0 means the whole figure is held, 7 that every part is
    // loose. A half switched figure would give a number in between.
    auto limp = [&] {
        int n = 0;
        for (auto* b : figure->GetComponentsInChildren<Rigidbody>(true))
            n += b->isKinematic() ? 0 : 1;
        return n;
    };
    Frames(1);
    EXPECT_EQ(limp(), 0) << "held still before anything drives into it";
    MakeAICar({4, 0, 60});
    dead.OnTriggerEnter(*aiCars_.back()->GetComponentInChildren<BoxCollider>());
    EXPECT_EQ(limp(), 0) << "only the player counts";
    EXPECT_TRUE(figure->GetComponent<Animator>()->enabled());
    dead.OnTriggerEnter(CarCollider());
    EXPECT_EQ(limp(), 7);
    EXPECT_FALSE(figure->GetComponent<Animator>()->enabled());
    // Each entry of the player flips the state, so the same call that loosened the figure now
    // stiffens it, and a third one loosens it again.
    dead.OnTriggerEnter(CarCollider());
    EXPECT_EQ(limp(), 0);
    dead.OnTriggerEnter(CarCollider());
    EXPECT_EQ(limp(), 7);
}

TEST_F(Hazards, TheShipSailsAndSoundsItsHornSixTimesEverySixSecondsOfRealTime) {
    GameObject* ship = Drop("templates/setpieces/Cruiseship", {40, 0, 100});
    auto& c = *ship->GetComponent<Cruiseship::Cruiseship>();
    c.Activate(false);
    EXPECT_FALSE(ship->activeSelf());
    // With a looping source, isPlaying turns false only when something stops it, so the check at
    // the end measures the stop and not the length of the clip.
    ship->GetComponent<AudioSource>()->SetLoop(true);  // a horn that sounds until it is stopped
    c.Activate(true);
    EXPECT_TRUE(ship->activeSelf());
    Time::SetTimeScale(0.5f);  // slow motion slows the ship, not its horn
    Seconds(5.9);
    EXPECT_EQ(c.HornsSounded(), 0);
    Seconds(0.2);
    EXPECT_EQ(c.HornsSounded(), 1);
    // 6.1 s of frames have passed at half speed, so the ship has sailed for 3.05 s of game time
    // while the horn already sounded on the unscaled clock.
    EXPECT_NEAR(ship->transform().position().z, 100 + c.speed * 6.1f * 0.5f, 0.5f);
    // This brings the total to 36.1 s, just after the sixth horn at 36 s. The checks that follow
    // fall at 38.4 s and 38.7 s, on both sides of the stop at 38.5 s.
    Seconds(30);
    EXPECT_EQ(c.HornsSounded(), 6);
    Seconds(2.3);
    EXPECT_TRUE(c.GetComponent<AudioSource>()->isPlaying()) << "the last blast sounds on";
    Seconds(0.3);
    EXPECT_FALSE(c.GetComponent<AudioSource>()->isPlaying()) << "stopped 2.5 s after the sixth";
    // By now 50.7 s have passed, so horns due at 42 s and 48 s would have been counted if the ship
    // went on past six.
    Seconds(12);
    EXPECT_EQ(c.HornsSounded(), 6);
    // The time scale is global, so it is put back here. The test uses no ASSERT that could leave
    // the body before this line.
    Time::SetTimeScale(1);
}

// ---------------------------------------------------------------- hits that must not launch the car

struct RunOver {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits only, as GoogleTest demands.
    const char* name;
    const char* templatePath;
    float lateral;  // where the object lies across the car's path (0: under its middle)
    int count = 1;  // a row of them along the road, 2.5 m apart
};

class DrivenInto : public Hazards, public ::testing::WithParamInterface<RunOver> {};

TEST_P(DrivenInto, AtCruiseSpeedTheCarIsNotThrownUp) {
    // A cone or a row of them is knocked aside; a lying figure goes limp under the car, a bump at most.
    const RunOver& c = GetParam();
    std::vector<std::pair<Ref<GameObject>, Vec3>> placed;
    // A row of five lies at z 60, 62.5, 65, 67.5 and 70. Each object is stored with its starting
    // spot, so its displacement can be measured after the run.
    for (int i = 0; i < c.count; ++i) {
        Vec3 at{c.lateral, 0, 60 + 2.5f * static_cast<float>(i)};
        placed.emplace_back(Ref<GameObject>(Drop(c.templatePath, at)), at);
    }
    Frames(2);
    RollTowards({0, 0, 60}, 20, 30);
    // The height is read once the car is rolling, so rise is measured from its normal ride height
    // and not from where it was set down.
    const float ground = CarRoot().position().y;
    float rise = 0, climb = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        // Both maxima are taken every frame, because a short hop would be over again by the end of
        // the two seconds.
        rise = std::max(rise, CarRoot().position().y - ground);
        climb = std::max(climb, Player().CarBody()->velocity().y);
    }
    EXPECT_LT(rise, 0.5f) << "metres up";
    EXPECT_LT(climb, 2.0f) << "m/s up";
    EXPECT_GT(ForwardSpeed(), 15.0f) << "and it drove on";
    // Cones the car's body reaches (it is 1.6 m wide, a cone 0.5 m) are knocked out of its way.
    if (std::string(c.templatePath).find("Cone") == std::string::npos || std::abs(c.lateral) > 1.0f)
        return;
    // Only cones within 1 m of the middle get this far. Half the car and half a cone make 0.8 +
    // 0.25 = 1.05 m of reach, so the row at 1.1 m may be passed untouched.
    for (auto& [cone, at] : placed) {
        if (!cone)
            continue;  // fell off the world
        EXPECT_GT(glm::distance(cone->transform().position(), at), 1.0f)
            << "every cone in the car's way is knocked";
    }
}

// The offsets put an object under the middle, partly aside, under a wheel, or near the car's edge.
// Entries without a fourth value place a single object, and the lambda at the end names each test
// after its entry.
INSTANTIATE_TEST_SUITE_P(
    Table, DrivenInto,
    ::testing::Values(RunOver{"ConeAhead", "templates/setpieces/Cone", 0.0f},
                      RunOver{"ConeUnderAWheel", "templates/setpieces/Cone", 0.75f},
                      RunOver{"LyingFigure", "templates/setpieces/DeadStickman", 0.0f},
                      RunOver{"LyingFigureUnderAWheel", "templates/setpieces/DeadStickman", 0.75f},
                      RunOver{"LyingFigureAside", "templates/setpieces/DeadStickman", 0.4f},
                      RunOver{"LyingFigureWide", "templates/setpieces/DeadStickman", 1.2f},
                      RunOver{"ConeRow", "templates/setpieces/Cone", 0.0f, 5},
                      RunOver{"ConeRowUnderAWheel", "templates/setpieces/Cone", 0.75f, 5},
                      RunOver{"ConeRowAside", "templates/setpieces/Cone", 0.4f, 5},
                      RunOver{"ConeRowWide", "templates/setpieces/Cone", 1.1f, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
