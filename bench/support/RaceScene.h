// A race-sized scene built in code, the same in every benchmark that needs one: a straight 2 km
// road mesh, a player car on four wheels, AI-sized cars on two boxes each and static props beside
// and on the road (every third one a trigger volume). The counts are parameters, so a benchmark can
// sweep them; and the same layout is built in a bare Bullet world for comparison.
#pragma once

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

#include <cmath>
#include <memory>
#include <vector>

namespace benchscene {

using namespace engine;

constexpr float kDt = 0.02f;
constexpr float kRoadLength = 2000.0f;
constexpr float kRoadWidth = 12.0f;
constexpr float kWheelX = 0.75f, kWheelZ = 1.25f, kRadius = 0.32f, kTravel = 0.2f;

// The road runs straight north, flat.
inline Vec3 RoadPoint(float z) {
    return Vec3(0.0f, 0.0f, z);
}

inline std::shared_ptr<Mesh> RoadMesh() {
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
    m->SetVertices(std::move(v));
    m->SetTriangles(std::move(t));
    return m;
}

inline Vec3 PropPosition(int i, int props) {
    float z = 20.0f + static_cast<float>(i) * (kRoadLength - 40.0f) / static_cast<float>(props);
    float side = (i % 2 ? 1.0f : -1.0f) * (i % 3 == 0 ? 2.0f : 9.0f);  // every third one on the road
    return RoadPoint(z) + Vec3(side, 0.75f, 0);
}
inline bool PropIsTrigger(int i) {
    return i % 3 == 0;
}

// Spread over the first part of the road, in two lanes, 40 m apart per lane.
inline Vec3 AiCarStart(int i) {
    return RoadPoint(60.0f + 20.0f * static_cast<float>(i)) + Vec3(i % 2 ? 3.0f : -3.0f, 0.8f, 0);
}
inline Vec3 CarStart() {
    return RoadPoint(10) + Vec3(0, kRadius + kTravel / 2, 0);
}

// The scene in a runtime (physics installed by the caller): handles to what the drivers move.
struct Race {
    // The AI cars slide on their hulls (their drivers push them), so they do not trip over.
    PhysicsMaterial slick{0.0f, 0.0f};
    Rigidbody* car = nullptr;
    std::vector<WheelCollider*> wheels;
    std::vector<Rigidbody*> ai;

    Race(Scene& s, int aiCars, int props) {
        slick.frictionCombine = PhysicsMaterialCombine::Minimum;
        s.CreateObject("Road")->AddComponent<MeshCollider>()->SetSharedMesh(RoadMesh());
        GameObject* propRoot = s.CreateObject("Props");
        for (int i = 0; i < props; ++i) {
            GameObject* p = s.CreateObject("Prop", &propRoot->transform());
            p->transform().SetPosition(PropPosition(i, props));
            auto* b = p->AddComponent<BoxCollider>();
            b->SetSize(Vec3(1.5f));
            b->SetIsTrigger(PropIsTrigger(i));
        }
        GameObject* root = s.CreateObject("Car");
        root->transform().SetPosition(CarStart());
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
        for (int i = 0; i < aiCars; ++i) {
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

    // Every car back at its start, at rest.
    void Reset() {
        car->transform()->SetPositionAndRotation(CarStart(), Quat(1, 0, 0, 0));
        car->SetVelocity(Vec3(0.0f));
        car->SetAngularVelocity(Vec3(0.0f));
        for (std::size_t i = 0; i < ai.size(); ++i) {
            ai[i]->transform()->SetPositionAndRotation(AiCarStart(static_cast<int>(i)), Quat(1, 0, 0, 0));
            ai[i]->SetVelocity(Vec3(0.0f));
            ai[i]->SetAngularVelocity(Vec3(0.0f));
        }
    }

    // What game code does before a step: the player's throttle, the AI drivers' push; cars that
    // leave their lane or near the end of the road go back (the same rule as the bare world's).
    void Drive() {
        float speed = glm::dot(car->velocity(), car->transform()->forward());
        for (int i = 2; i < 4; ++i)
            wheels[static_cast<std::size_t>(i)]->SetMotorTorque(speed < 15 ? 300.0f : 0.0f);
        Vec3 p = car->transform()->position();
        if (std::abs(p.x) > 1.0f || p.z > kRoadLength - 100) {
            car->transform()->SetPositionAndRotation(Vec3(0, p.y, p.z > kRoadLength - 100 ? 10.0f : p.z),
                                                     Quat(1, 0, 0, 0));
        }
        for (std::size_t i = 0; i < ai.size(); ++i) {
            Rigidbody* rb = ai[i];
            Vec3 v = rb->velocity();
            rb->SetVelocity(Vec3(v.x, v.y, 8.0f));
            if (rb->transform()->position().z > kRoadLength - 100)
                rb->transform()->SetPosition(AiCarStart(static_cast<int>(i) % 2));
        }
    }
};

}  // namespace benchscene
