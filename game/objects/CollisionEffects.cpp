/*
 * Filters contacts down to cars, then plays one burst of feedback and shuts itself behind the
 * collided flag until a delayed call reopens it.
 */
#include "game/objects/CollisionEffects.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collision.h"
#include "engine/services/Services.h"
#include "engine/tween/Tween.h"
#include "game/manager/CarLayers.h"
#include "game/objects/Effects.h"
#include "game/sound/SoundManager.h"

namespace Wrenfold::Brimstack::Core {

using Manager::CarLayers;

namespace {
constexpr float kReopen = 0.75f;
constexpr int kVibration = 500;
}  // namespace

void CollisionEffects::Describe(engine::Fields& f) {
    f.Field("spark", &CollisionEffects::spark).Field("audio", &CollisionEffects::audio);
}

void CollisionEffects::OnCreate() {
    Objects::Effects::Reserve(spark.get(), Objects::Effects::kContactSparks);
}

void CollisionEffects::OnCollisionEnter(const engine::Collision& collision) {
    if (collided || !collision.gameObject)
        return;
    const bool player = CarLayers::IsPlayerCar(*collision.gameObject);
    // A player car passes on any layer; other objects must sit on exactly AIRaceCarLayer.
    if (!player && collision.gameObject->layer() != AIRaceCarLayer)
        return;
    // Set only after the filter, so touching scenery does not use up the 0.75 s window.
    collided = true;
    ++reactions_;
    if (player)
        engine::Services::Haptics().Vibrate(kVibration);
    // The object's own source wins; the shared crash sound plays only without one.
    if (auto* source = audio.get()) {
        source->Play();
    } else if (auto* sounds = Utilities::Sound::SoundManager::Instance()) {
        sounds->PlaySound("car_crash", 0);
    }
    Objects::Effects::SpawnSpark(collision, spark.get());
    engine::tween::DelayedCall(kReopen, [this] { collided = false; }).BindTo(this);
}

}  // namespace Wrenfold::Brimstack::Core
