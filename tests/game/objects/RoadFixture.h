// Road objects on the flat test road (content/scenes/test/PlayerTest, known to the catalogue as the
// ordinary level Level_1): the real player car and level manager, objects dropped from their content
// templates, and stand-ins for the AI cars and the HUD behind the interfaces those implement.
#pragma once

#include "tests/scenario/LevelFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/IAIController.h"
#include "game/core/ICarDriver.h"
#include "game/core/ICarDriverAI.h"
#include "game/core/IInGameMenu.h"

#include <string>
#include <vector>

namespace roadtest {

// An AI race car as the road objects see it: counts what they ask of it.
class FakeAI : public engine::Behaviour, public Wrenfold::Brimstack::IAIController, public ICarDriver {
  public:
    void DisableDriverTemporarily(float time) override { knockOuts.push_back(time); }
    void DisableTrails() override { ++trailsOff; }
    void DisableDriver() override { ++driverOff; }
    bool IsPolice() const override { return police; }
    bool IsRaceCar() const override { return false; }
    void OnEnteringCheckPoint(Wrenfold::Brimstack::Manager::CheckPoint*) override {}
    void Boost(float amount) override { boosts.push_back(amount); }

    std::vector<float> knockOuts;
    std::vector<float> boosts;
    int trailsOff = 0;
    int driverOff = 0;
    bool police = false;
};

// The route follower of a spawned AI car.
class FakeFollower : public engine::Behaviour, public ICarDriverAI {
    BRIM_TYPE(FakeFollower)
  public:
    static void Describe(engine::Fields&) {}
    void SetWayPoints(const std::vector<engine::Ref<engine::Transform>>& w) override { wayPoints = w; }
    std::vector<engine::Ref<engine::Transform>> wayPoints;
};

// The HUD's mud glow and landing badge, counted.
class FakeHud : public engine::Behaviour, public Wrenfold::Brimstack::UI::IInGameMenu {
  public:
    void MudWarningGlow() override {
        glows.push_back(Wrenfold::Brimstack::Manager::LevelManager::Instance()->onMud);
    }
    void GoodLandingInvoke() override { ++landings; }
    std::vector<bool> glows;  // onMud at each call
    int landings = 0;
};

class RoadFixture : public LevelFixture {
  protected:
    static constexpr int kAILayer = 20;

    void SetUp() override {
        LevelFixture::SetUp();
        engine::TypeRegistry::Register<FakeFollower>();
        Load("test/PlayerTest", "Level_1");
        Player().burnRate = 0;
        Frames(5);  // settled on the road
    }

    // A copy of a content template at a point, facing along +z.
    engine::GameObject* Drop(const std::string& templatePath, const engine::Vec3& at) {
        auto* t = engine::Resources::Load<engine::Template>(templatePath);
        EXPECT_NE(t, nullptr) << templatePath;
        return engine::Instantiate(*t->root(), at, engine::math::Identity());
    }
    engine::Transform& CarRoot() { return *Player().transform(); }
    engine::Collider& CarCollider() {
        return *Player().gameObject()->GetComponentInChildren<engine::BoxCollider>();
    }
    // Puts the car `before` metres short of a point (on the road, heading +z) rolling at `speed` m/s.
    void RollTowards(const engine::Vec3& at, float before, float speed) {
        CarRoot().SetPositionAndRotation(engine::Vec3(at.x, 0.45f, at.z - before), engine::math::Identity());
        Player().CarBody()->SetVelocity(engine::Vec3(0, 0, speed));
        Player().CarBody()->SetAngularVelocity(engine::Vec3(0.0f));
    }
    float ForwardSpeed() { return Player().CarBody()->velocity().z; }

    // An AI race car: a root with the stand-in, a kinematic body moved by hand and a body collider on
    // the race cars' layer. The level's aiRaceCar marker gets the same layer.
    FakeAI& MakeAICar(const engine::Vec3& at) {
        engine::GameObject* marker = engine::CreateObject("AIRaceCarLayer");
        marker->SetLayer(kAILayer);
        Level().aiRaceCar = marker;
        engine::GameObject* root = engine::CreateObject("AICar");
        root->transform().SetPosition(at);
        auto* ai = root->AddComponent<FakeAI>();
        auto* rb = root->AddComponent<engine::Rigidbody>();
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        engine::GameObject* body = engine::CreateObject("Body", &root->transform());
        body->SetLayer(kAILayer);
        body->AddComponent<engine::BoxCollider>()->SetSize(engine::Vec3(1.6f, 1.0f, 3.6f));
        body->transform().SetLocalPosition(engine::Vec3(0, 0.6f, 0));
        aiCars_.emplace_back(root);
        return *ai;
    }
    engine::Transform& AICarRoot(const FakeAI& ai) { return *ai.transform(); }

    FakeHud& InstallHud() {
        auto* hud = engine::CreateObject("Hud")->AddComponent<FakeHud>();
        Wrenfold::Brimstack::UI::IInGameMenu::SetInstance(
            engine::Ref<Wrenfold::Brimstack::UI::IInGameMenu>(hud, hud));
        return *hud;
    }

    std::vector<engine::Ref<engine::GameObject>> aiCars_;
};

}  // namespace roadtest
