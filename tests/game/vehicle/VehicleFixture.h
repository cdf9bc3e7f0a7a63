// Shared set-up of the wheel-vehicle tests: a runtime with physics, one physics step per 0.02 s
// frame, a car built like the content car (four wheels, the front ones steering), and a recorder
// for the drift-sound calls.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Physics.h"
#include "game/GameTypes.h"
#include "game/vehicle/Suspension.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/VehicleTypes.h"
#include "game/vehicle/WheelVehicle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vehicletest {

using namespace engine;
using VehicleBehaviour::WheelVehicle;
using VehicleBehaviour::Trails::Trail;
using VehicleBehaviour::Trails::TrailEmitter;

constexpr float kDt = 0.02f;

// Stands in for the car's sound component: remembers each drift-sound call.
class SoundRecorder : public Behaviour, public VehicleBehaviour::DriftSoundSink {
  public:
    std::vector<bool> calls;
    void EnabledDriftSound(bool enabled) override { calls.push_back(enabled); }
};

struct TestCar {
    GameObject* root = nullptr;
    Rigidbody* rb = nullptr;
    WheelVehicle* vehicle = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
};

class VehicleFixture : public ::testing::Test {
  public:
    VehicleFixture() {
        VehicleBehaviour::RegisterVehicleTypes();
        InstallGameRuntime(rt);
        PhysicsSettings::ResetToDefaults();
        rt.clock().fixedDeltaTime = kDt;
    }
    ~VehicleFixture() override { PhysicsSettings::ResetToDefaults(); }

    void Frames(int n) { rt.RunFrames(n, kDt); }
    Scene& scene() { return rt.ActiveScene(); }

    GameObject* Floor() {
        GameObject* f = scene().CreateObject("Floor");
        f->transform().SetPosition(Vec3(0, -0.5f, 0));
        f->AddComponent<BoxCollider>()->SetSize(Vec3(400, 1, 400));
        return f;
    }

    // Four wheels when `withWheels`; otherwise a bare body (which counts as grounded).
    TestCar Car(Vec3 at, bool withWheels = true) {
        TestCar c;
        c.root = scene().CreateObject("Car");
        c.root->transform().SetPosition(at);
        c.rb = c.root->AddComponent<Rigidbody>();
        c.rb->SetMass(150);
        GameObject* body = scene().CreateObject("Body", &c.root->transform());
        body->transform().SetLocalPosition(Vec3(0, 0.4f, 0));
        body->AddComponent<BoxCollider>()->SetSize(Vec3(1.6f, 0.5f, 3.8f));
        if (withWheels) {
            const Vec3 mounts[4] = {
                {-0.75f, 0, 1.25f}, {0.75f, 0, 1.25f}, {-0.75f, 0, -1.25f}, {0.75f, 0, -1.25f}};
            for (int i = 0; i < 4; ++i) {
                GameObject* w = scene().CreateObject("Wheel" + std::to_string(i), &c.root->transform());
                w->transform().SetLocalPosition(mounts[i]);
                auto* wc = w->AddComponent<WheelCollider>();
                wc->radius = 0.32f;
                wc->mass = 6;
                wc->suspensionDistance = 0.2f;
                wc->suspensionSpring = SuspensionSpring{8000, 600, 0.5f};
                c.wheels.push_back(wc);
            }
        }
        c.vehicle = c.root->AddComponent<WheelVehicle>();
        for (auto* w : c.wheels)
            c.vehicle->driveWheel.emplace_back(w);
        if (withWheels) {
            c.vehicle->turnWheel.emplace_back(c.wheels[0]);
            c.vehicle->turnWheel.emplace_back(c.wheels[1]);
        }
        return c;
    }

    // The smallest forward velocity whose game speed (x 3.4) is at least `speed` (the nearest a
    // float comes to exactly that speed).
    static float ForwardVelocityFor(float speed) {
        float v = speed / WheelVehicle::SpeedFactor;
        while (v * WheelVehicle::SpeedFactor < speed)
            v = std::nextafter(v, INFINITY);
        while (std::nextafter(v, -INFINITY) * WheelVehicle::SpeedFactor >= speed)
            v = std::nextafter(v, -INFINITY);
        return v;
    }
    // A particle system that is not playing (they start playing when created, by default).
    ParticleSystem* Particles(const std::string& name, Transform* parent) {
        auto* p = scene().CreateObject(name, parent)->AddComponent<ParticleSystem>();
        p->playOnCreate = false;
        p->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
        return p;
    }

    Runtime rt;
};

}  // namespace vehicletest
