/*
 * Casts a ray straight down from each point on a timer and vibrates the device when one hits a
 * collider not tagged Road. OnStart has to build the layer mask before it starts the loop, because
 * every probe reads it.
 */
#include "game/vehicle/VibrationPoint.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/services/Services.h"

namespace Wrenfold::Brimstack {

void VibrationPoint::Describe(engine::Fields& f) {
    f.Field("points", &VibrationPoint::points);
}

void VibrationPoint::OnStart() {
    // The engine's default ray-cast layers, less those of the car's own colliders (this sits on the car).
    probeMask_ = engine::Physics::DefaultRaycastLayers;
    // Masking works by layer, so other objects sharing a layer with the car's colliders are
    // skipped too.
    for (engine::Collider* c : gameObject()->GetComponentsInChildren<engine::Collider>(true))
        probeMask_.value &= ~(1u << c->gameObject()->layer());
    StartRoutine(VibrateLoop());
}

engine::Routine VibrationPoint::VibrateLoop() {
    while (true) {
        co_await engine::Wait::Seconds(Interval);
        if (IsWheelInLine()) {
            ++pulses_;
            engine::Services::Haptics().Vibrate(PulseMilliseconds);
            engine::Log::Info("Vibration");
        }
    }
}

// World down is used whatever the car's tilt. A ray that hits nothing within ProbeLength does not
// count, nor does an unset point.
bool VibrationPoint::IsWheelInLine() const {
    for (const auto& ref : points) {
        engine::Transform* p = ref.get();
        engine::RaycastHit hit;
        if (p && engine::Physics::Raycast(p->position(), -engine::math::kUp, hit, ProbeLength, probeMask_) &&
            !hit.collider->gameObject()->CompareTag("Road"))
            return true;
    }
    return false;
}

}  // namespace Wrenfold::Brimstack
