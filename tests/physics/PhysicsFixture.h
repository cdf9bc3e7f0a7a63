// Shared set-up for the physics tests: a fresh runtime with physics installed, a 0.02 s step and one
// physics step per frame, and builders for the objects the tests drop, slide and drive.
#pragma once

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace phystest {

using namespace engine;

constexpr float kDt = 0.02f;

class PhysicsFixture : public ::testing::Test {
  public:
    PhysicsFixture() {
        InstallPhysics(rt);
        PhysicsSettings::ResetToDefaults();
        rt.clock().fixedDeltaTime = kDt;
    }
    ~PhysicsFixture() override { PhysicsSettings::ResetToDefaults(); }

    Scene& scene() { return rt.ActiveScene(); }
    PhysicsWorld& world() { return *PhysicsWorld::Of(&scene()); }
    // One frame of exactly one physics step.
    void Steps(int n) { rt.RunFrames(n, kDt); }

    GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, Transform* parent = nullptr) {
        GameObject* o = scene().CreateObject(name, parent);
        o->transform().SetPosition(pos);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    // A static floor whose top face is at height y.
    GameObject* Floor(float y = 0.0f, Vec3 size = Vec3(200, 1, 200)) {
        return Box("Floor", Vec3(0, y - size.y * 0.5f, 0), size);
    }
    Rigidbody* Body(GameObject* o, float mass = 1.0f) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        return rb;
    }
    PhysicsMaterial* Material(float friction, float bounciness,
                              PhysicsMaterialCombine combine = PhysicsMaterialCombine::Average) {
        auto m = std::make_unique<PhysicsMaterial>(friction, bounciness);
        m->frictionCombine = combine;
        m->bounceCombine = combine;
        materials.push_back(std::move(m));
        return materials.back().get();
    }

    Runtime rt;
    std::vector<std::unique_ptr<PhysicsMaterial>> materials;
};

// Records every contact callback its object receives: "<kind> <other> @<frame>".
class ContactLog : public Behaviour {
  public:
    std::vector<std::string> lines;
    int Count(const std::string& kind) const {
        int n = 0;
        for (const auto& l : lines)
            n += l.rfind(kind + " ", 0) == 0;
        return n;
    }
    // Frame of the first callback of that kind, or -1.
    long First(const std::string& kind) const {
        for (const auto& l : lines) {
            if (l.rfind(kind + " ", 0) == 0)
                return std::stol(l.substr(l.find('@') + 1));
        }
        return -1;
    }
    Collision lastCollision;

    void OnTriggerEnter(Collider& c) override { Add("TriggerEnter", c); }
    void OnTriggerStay(Collider& c) override { Add("TriggerStay", c); }
    void OnTriggerExit(Collider& c) override { Add("TriggerExit", c); }
    void OnCollisionEnter(const Collision& c) override {
        lastCollision = c;
        Add("CollisionEnter", *c.collider);
    }
    void OnCollisionStay(const Collision& c) override { Add("CollisionStay", *c.collider); }
    void OnCollisionExit(const Collision& c) override { Add("CollisionExit", *c.collider); }

  private:
    void Add(const std::string& kind, Collider& other) {
        lines.push_back(kind + " " + other.gameObject()->name() + " @" + std::to_string(Time::FrameCount()));
    }
};

}  // namespace phystest
