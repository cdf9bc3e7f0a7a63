#include "game/objects/Ramp.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tween.h"
#include "game/core/IAIController.h"
#include "game/manager/CarLayers.h"
#include "game/manager/LevelManager.h"
#include "game/objects/RampTexture.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/WheelVehicle.h"

namespace Wrenfold::Brimstack::Objects {

using Manager::CarLayers;
using Manager::LevelManager;

namespace {
// The car counts as launched this long after it entered (real time).
constexpr float kArmDelay = 0.5f;
// An AI race car's driver is knocked out this long after it entered (real time).
constexpr float kKnockOutDelay = 1.0f;
// The push that keeps a slowing car at its entry speed, m/s^2.
constexpr float kKeepSpeedAcceleration = 5.0f;

PlayerController* Player() {
    LevelManager* lm = LevelManager::Instance();
    return lm ? lm->PlayerController() : nullptr;
}
}  // namespace

void Ramp::Describe(engine::Fields& f) {
    f.Field("deactiveAI", &Ramp::deactiveAI)
        .Field("time", &Ramp::time)
        .Field("rampMesh", &Ramp::rampMesh)
        .Field("seaRampTexture", &Ramp::seaRampTexture)
        .Field("desertRampTexture", &Ramp::desertRampTexture)
        .Field("forestRampTexture", &Ramp::forestRampTexture);
}

void Ramp::OnStart() {
    ShowLevelRampTexture(rampMesh.get(), seaRampTexture.get(), forestRampTexture.get(),
                         desertRampTexture.get());
}

void Ramp::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = *other.gameObject();
    if (o.layer() == CarLayers::PlayerLayer) {
        if (PlayerController* car = Player()) {
            engine::tween::DelayedCall(kArmDelay, [car = engine::Ref<PlayerController>(car)] {
                if (car)
                    car->checkForGround = true;
            }).BindTo(this);
            enterSpeed = car->WheelVehicle() ? car->WheelVehicle()->Speed() : 0.0f;
        }
    }
    if (deactiveAI && CarLayers::IsAIRaceCar(o)) {
        engine::tween::DelayedCall(kKnockOutDelay, [this, rival = engine::Ref<engine::GameObject>(&o)] {
            engine::Transform* parent = rival ? rival->transform().parent() : nullptr;
            auto* ai = parent ? parent->gameObject()->GetComponentInParent<IAIController>() : nullptr;
            if (ai)
                ai->DisableDriverTemporarily(time);
        }).BindTo(this);
    }
}

void Ramp::OnTriggerStay(engine::Collider& other) {
    if (other.gameObject()->layer() != CarLayers::PlayerLayer)
        return;
    PlayerController* car = Player();
    if (!car || !car->WheelVehicle() || !car->CarBody())
        return;
    if (car->WheelVehicle()->Speed() < enterSpeed) {
        car->CarBody()->AddForce(car->transform()->forward() * kKeepSpeedAcceleration,
                                 engine::ForceMode::Acceleration);
    }
}

}  // namespace Wrenfold::Brimstack::Objects
