/*
 * Resolves the linked objects to their IActivatable components once in OnStart, then passes
 * `active` to each of them on the first accepted car. Links that change after OnStart have no
 * effect.
 */
#include "game/manager/Activator.h"

#include "engine/physics/Collider.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Core {

using Manager::CarLayers;

void Activator::Describe(engine::Fields& f) {
    f.Field("active", &Activator::active)
        .Field("activeByAI", &Activator::activeByAI)
        .Field("objects", &Activator::objects);
}

void Activator::OnStart() {
    activatables.clear();
    for (const auto& ref : objects) {
        engine::GameObject* o = ref.get();
        IActivatable* a = o ? o->GetComponent<IActivatable>() : nullptr;
        if (!a) {
            engine::Log::Warning("Object is not activatable");
            continue;
        }
        // IActivatable has no engine base class, so the cast finds the engine object behind the
        // same component and the reference gets both pointers.
        activatables.emplace_back(a, dynamic_cast<engine::Object*>(a));
    }
}

void Activator::OnTriggerEnter(engine::Collider& other) {
    if (triggered)
        return;
    const engine::GameObject& o = *other.gameObject();
    if (CarLayers::IsPlayerCar(o)) {
        Fire();
    } else if (activeByAI && CarLayers::IsAIRaceCar(o)) {
        Fire();
    }
}

void Activator::Fire() {
    // Set first, so an Activate that leads back into this trigger cannot fire it again.
    triggered = true;
    for (const auto& ref : activatables) {
        if (IActivatable* a = ref.get())
            a->Activate(active);
    }
}

}  // namespace Wrenfold::Brimstack::Core
