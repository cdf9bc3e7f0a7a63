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

// Null without a level manager or when it has no car; both trigger handlers test for that.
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
    // The order here is sea, forest, desert, while the fields are declared sea, desert, forest.
    // All three have the same type, so the compiler won't notice a swap.
    ShowLevelRampTexture(rampMesh.get(), seaRampTexture.get(), forestRampTexture.get(),
                         desertRampTexture.get());
}

void Ramp::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = *other.gameObject();
    if (o.layer() == CarLayers::PlayerLayer) {
        if (PlayerController* car = Player()) {
            // The car of the latest entry: an earlier call still waiting arms it too, as it is the same
            // player car (a replaced car is not armed by the old one's entry).
            if (armed_.get() != car)
                armed_ = engine::Ref<PlayerController>(car);
            engine::tween::DelayedCall(kArmDelay, [this, car] {
                if (armed_.get() == car)
                    car->checkForGround = true;
            }).BindTo(this);
            enterSpeed = car->WheelVehicle() ? car->WheelVehicle()->Speed() : 0.0f;
        }
    }
    if (deactiveAI && CarLayers::IsAIRaceCar(o)) {
        std::size_t slot = 0;
        while (slot < kRivalSlots && rivalWaiting_[slot])
            ++slot;
        if (slot < kRivalSlots) {
            rivals_[slot] = engine::Ref<engine::GameObject>(&o);
            rivalWaiting_[slot] = true;
            engine::tween::DelayedCall(kKnockOutDelay, [this, slot] {
                rivalWaiting_[slot] = false;
                KnockOut(rivals_[slot].get());
            }).BindTo(this);
        } else {  // more rivals at once than slots: the call keeps its own
            engine::tween::DelayedCall(kKnockOutDelay, [this, rival = engine::Ref<engine::GameObject>(&o)] {
                KnockOut(rival.get());
            }).BindTo(this);
        }
    }
}

void Ramp::KnockOut(engine::GameObject* rival) {
    engine::Transform* parent = rival ? rival->transform().parent() : nullptr;
    auto* ai = parent ? parent->gameObject()->GetComponentInParent<IAIController>() : nullptr;
    if (ai)
        ai->DisableDriverTemporarily(time);
}

void Ramp::OnTriggerStay(engine::Collider& other) {
    if (other.gameObject()->layer() != CarLayers::PlayerLayer)
        return;
    PlayerController* car = Player();
    if (!car || !car->WheelVehicle() || !car->CarBody())
        return;
    // Entered at 20 and now at 18, the car is pushed forward; at 20 or more nothing happens, so a
    // faster car is not slowed.
    if (car->WheelVehicle()->Speed() < enterSpeed) {
        car->CarBody()->AddForce(car->transform()->forward() * kKeepSpeedAcceleration,
                                 engine::ForceMode::Acceleration);
    }
}

}  // namespace Wrenfold::Brimstack::Objects
