// One physics step of a level-sized scene (a 2 km road mesh, a player car on four wheels, 8 other
// cars, 300 static props of which 100 are trigger volumes), through our world and, as the
// yardstick, the same shapes in a bare Bullet world with the same wheel rays.
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr float kDt = 0.02f;
constexpr float kRoadLength = 2000.0f;
constexpr float kRoadWidth = 12.0f;
constexpr int kAiCars = 8;
constexpr int kProps = 300;

// The road runs straight north, flat.
Vec3 RoadPoint(float z) {
    return Vec3(0.0f, 0.0f, z);
}

std::shared_ptr<Mesh> RoadMesh() {
    std::vector<Vec3> v;
    std::vector<int> t;
    for (float z = 0; z <= kRoadLength; z += 5.0f) {
        Vec3 c = RoadPoint(z);
        v.push_back(c + Vec3(-kRoadWidth / 2, 0, 0));
        v.push_back(c + Vec3(kRoadWidth / 2, 0, 0));
    }
    for (int i = 0; i + 3 < static_cast<int>(v.size()); i += 2)
        t.insert(t.end(), {i, i + 2, i + 1, i + 1, i + 2, i + 3});
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    m->SetTriangles(t);
    return m;
}

Vec3 PropPosition(int i) {
    float z = 20.0f + i * (kRoadLength - 40.0f) / kProps;
    float side = (i % 2 ? 1.0f : -1.0f) * (i % 3 == 0 ? 2.0f : 9.0f);  // every third one on the road
    return RoadPoint(z) + Vec3(side, 0.75f, 0);
}
bool PropIsTrigger(int i) {
    return i % 3 == 0;
}

Vec3 AiCarStart(int i) {
    return RoadPoint(60.0f + 40.0f * i) + Vec3(i % 2 ? 3.0f : -3.0f, 0.8f, 0);
}

constexpr float kWheelX = 0.75f, kWheelZ = 1.25f, kRadius = 0.32f, kTravel = 0.2f;

// ---------------------------------------------------------------- our world

struct Level {
    // The AI cars slide on their hulls (their drivers push them), so they do not trip over.
    PhysicsMaterial slick{0.0f, 0.0f};
    Runtime rt;
    PhysicsWorld* world = nullptr;
    Rigidbody* car = nullptr;
    std::vector<WheelCollider*> wheels;
    std::vector<Rigidbody*> ai;

    Level() {
        slick.frictionCombine = PhysicsMaterialCombine::Minimum;
        Log::SetStderrEnabled(false);
        InstallPhysics(rt);
        PhysicsSettings::ResetToDefaults();
        Scene& s = rt.ActiveScene();
        world = PhysicsWorld::Of(&s);
        s.CreateObject("Road")->AddComponent<MeshCollider>()->SetSharedMesh(RoadMesh());
        GameObject* props = s.CreateObject("Props");
        for (int i = 0; i < kProps; ++i) {
            GameObject* p = s.CreateObject("Prop", &props->transform());
            p->transform().SetPosition(PropPosition(i));
            auto* b = p->AddComponent<BoxCollider>();
            b->SetSize(Vec3(1.5f));
            b->SetIsTrigger(PropIsTrigger(i));
        }
        GameObject* root = s.CreateObject("Car");
        root->transform().SetPosition(RoadPoint(10) + Vec3(0, kRadius + kTravel / 2, 0));
        car = root->AddComponent<Rigidbody>();
        car->SetMass(150);
        GameObject* body = s.CreateObject("Body", &root->transform());
        body->transform().SetLocalPosition(Vec3(0, 0.4f, 0));
        body->AddComponent<BoxCollider>()->SetSize(Vec3(1.6f, 0.55f, 3.8f));
        for (int i = 0; i < 4; ++i) {
            GameObject* w = s.CreateObject("Wheel", &root->transform());
            w->transform().SetLocalPosition(Vec3(i % 2 ? kWheelX : -kWheelX, 0, i < 2 ? kWheelZ : -kWheelZ));
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = kRadius;
            wc->suspensionDistance = kTravel;
            wc->suspensionSpring = SuspensionSpring{8000, 600, 0.5f};
            wheels.push_back(wc);
        }
        for (int i = 0; i < kAiCars; ++i) {
            GameObject* a = s.CreateObject("AiCar");
            a->transform().SetPosition(AiCarStart(i));
            GameObject* hull = s.CreateObject("Hull", &a->transform());
            hull->AddComponent<BoxCollider>()->SetSize(Vec3(1.8f, 0.8f, 4.2f));
            GameObject* cabin = s.CreateObject("Cabin", &a->transform());
            cabin->transform().SetLocalPosition(Vec3(0, 0.7f, -0.3f));
            cabin->AddComponent<BoxCollider>()->SetSize(Vec3(1.6f, 0.6f, 2.0f));
            auto* rb = a->AddComponent<Rigidbody>();
            rb->SetMass(1200);
            for (auto* c : a->GetComponentsInChildren<BoxCollider>())
                c->SetMaterial(&slick);
            ai.push_back(rb);
        }
    }

    // What game code does around a step: the player's throttle, the AI drivers' push.
    void Drive() {
        float speed = glm::dot(car->velocity(), car->transform()->forward());
        for (int i = 2; i < 4; ++i)
            wheels[i]->SetMotorTorque(speed < 15 ? 300.0f : 0.0f);
        // Nobody steers: put the car back in its lane (and at the start near the end).
        Vec3 p = car->transform()->position();
        if (std::abs(p.x) > 1.0f || p.z > kRoadLength - 100) {
            car->transform()->SetPositionAndRotation(Vec3(0, p.y, p.z > kRoadLength - 100 ? 10.0f : p.z),
                                                     Quat(1, 0, 0, 0));
        }
        for (Rigidbody* rb : ai) {
            Vec3 v = rb->velocity();
            rb->SetVelocity(Vec3(v.x, v.y, 8.0f));
            if (rb->transform()->position().z > kRoadLength - 100)
                rb->transform()->SetPosition(AiCarStart(0));
        }
    }
    void Step() {
        Drive();
        world->Step(kDt);
    }
};

void BM_LevelStep(benchmark::State& state) {
    Level level;
    for (int i = 0; i < 200; ++i)
        level.Step();  // settle and get going
    for (auto _ : state)
        level.Step();
    state.counters["car_speed"] = glm::length(level.car->velocity());
}
BENCHMARK(BM_LevelStep)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- bare Bullet

btVector3 Bt(const Vec3& v) {
    return {v.x, v.y, v.z};
}

struct BareLevel {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btTriangleMesh roadData;
    std::unique_ptr<btBvhTriangleMeshShape> roadShape;
    btTriangleInfoMap roadEdges;
    btCollisionObject road;
    btBoxShape propShape{btVector3(0.75f, 0.75f, 0.75f)};
    std::vector<std::unique_ptr<btCollisionObject>> props;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* car = nullptr;
    std::vector<btRigidBody*> ai;

    BareLevel() {
        world.setForceUpdateAllAabbs(false);  // as ours: static objects are not re-boxed every step
        world.setGravity(btVector3(0, -9.81f, 0));
        auto mesh = RoadMesh();
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            roadData.addTriangle(Bt(v[t[i]]), Bt(v[t[i + 1]]), Bt(v[t[i + 2]]));
        roadShape = std::make_unique<btBvhTriangleMeshShape>(&roadData, true, true);
        // Smooth contacts across the road's inner edges, as ours (the contact callback that does it
        // is process-wide and serves this world too).
        btGenerateInternalEdgeInfo(roadShape.get(), &roadEdges);
        road.setCollisionShape(roadShape.get());
        road.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                               btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        road.setActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(&road, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (int i = 0; i < kProps; ++i) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(&propShape);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(PropPosition(i))));
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (PropIsTrigger(i))
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o->setCollisionFlags(flags);
            o->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            props.push_back(std::move(o));
        }
        // The same compounds our world builds (children about the centre of mass).
        auto carShape = std::make_unique<btCompoundShape>(false);
        auto carBox = std::make_unique<btBoxShape>(btVector3(0.8f, 0.275f, 1.9f));
        carShape->addChildShape(btTransform::getIdentity(), carBox.get());
        // Masses, centres and inertias as our world computes them for the same colliders.
        car = AddBody(150, std::move(carShape), RoadPoint(10) + Vec3(0, kRadius + kTravel / 2 + 0.4f, 0),
                      btVector3(184.3f, 212.5f, 35.8f));
        car->setActivationState(DISABLE_DEACTIVATION);
        shapes.push_back(std::move(carBox));
        auto hull = std::make_unique<btBoxShape>(btVector3(0.9f, 0.4f, 2.1f));
        auto cabin = std::make_unique<btBoxShape>(btVector3(0.8f, 0.3f, 1.0f));
        for (int i = 0; i < kAiCars; ++i) {
            auto c = std::make_unique<btCompoundShape>(false);
            c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.1687f, 0.0723f)),
                             hull.get());
            c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5313f, -0.2277f)),
                             cabin.get());
            ai.push_back(AddBody(1200, std::move(c), AiCarStart(i) + Vec3(0, 0.1687f, -0.0723f),
                                 btVector3(1620, 1763, 472)));
            ai.back()->setFriction(0);
        }
        shapes.push_back(std::move(hull));
        shapes.push_back(std::move(cabin));
    }
    ~BareLevel() {
        for (auto& b : bodies)
            world.removeRigidBody(b.get());
        for (auto& p : props)
            world.removeCollisionObject(p.get());
        world.removeCollisionObject(&road);
    }

    btRigidBody* AddBody(float mass, std::unique_ptr<btCompoundShape> shape, const Vec3& at,
                         const btVector3& inertia) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        auto b = std::make_unique<btRigidBody>(info);
        b->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(at)));
        b->setSleepingThresholds(0.05f, 0.05f);
        world.addRigidBody(b.get());
        btRigidBody* raw = b.get();
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(b));
        return raw;
    }

    // The four wheel rays, a plain spring-damper per wheel and the motor force.
    void Wheels() {
        const btTransform& pose = car->getWorldTransform();
        btVector3 up = pose.getBasis().getColumn(1);
        btVector3 fwd = pose.getBasis().getColumn(2);
        float speed = car->getLinearVelocity().dot(fwd);
        for (int i = 0; i < 4; ++i) {
            btVector3 mount = pose * btVector3(i % 2 ? kWheelX : -kWheelX, -0.4f, i < 2 ? kWheelZ : -kWheelZ);
            btVector3 from = mount + up * kRadius, to = mount - up * (kTravel + kRadius);
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            world.rayTest(from, to, ray);
            if (!ray.hasHit())
                continue;
            float compression =
                kTravel + kRadius - (ray.m_closestHitFraction * (kTravel + 2 * kRadius) - kRadius);
            btVector3 rel = ray.m_hitPointWorld - car->getCenterOfMassPosition();
            float cs = -car->getVelocityInLocalPoint(rel).dot(up);
            float f = std::max(0.0f, 8000 * (compression - kTravel / 2) + 600 * cs + 150 * 9.81f / 4);
            car->applyImpulse(up * f * kDt, rel);
            if (i >= 2 && speed < 15)
                car->applyImpulse(fwd * (300 / kRadius) * kDt, rel);
        }
        // No tyre model here: hold the speed where ours settles.
        if (speed > 15)
            car->applyCentralImpulse(-fwd * (speed - 15) * 150.0f);
    }
    void Step() {
        btTransform pose = car->getWorldTransform();
        btVector3 p = pose.getOrigin();
        if (std::abs(p.x()) > 1.0f || p.z() > kRoadLength - 100) {
            car->setWorldTransform(btTransform(
                btQuaternion::getIdentity(), btVector3(0, p.y(), p.z() > kRoadLength - 100 ? 10.0f : p.z())));
        }
        Wheels();
        for (btRigidBody* b : ai) {
            btVector3 v = b->getLinearVelocity();
            b->setLinearVelocity(btVector3(v.x(), v.y(), 8.0f));
            b->activate();
        }
        world.stepSimulation(kDt, 0, kDt);
    }
};

void BM_LevelStepBareBullet(benchmark::State& state) {
    Level installsCallbacks;  // our world puts the process-wide contact callback in place
    BareLevel level;
    for (int i = 0; i < 200; ++i)
        level.Step();
    for (auto _ : state)
        level.Step();
    state.counters["car_speed"] = level.car->getLinearVelocity().length();
}
BENCHMARK(BM_LevelStepBareBullet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
