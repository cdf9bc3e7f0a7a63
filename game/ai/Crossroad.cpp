/*
 * Runs the crossing in two stages tied together by the activated flag. Activate raises it, shows
 * red and switches on the driver and follower of each parked car. A player car entering the
 * trigger swaps the lights and shows the stop triggers, but only once the flag is up; before that
 * the entry is ignored.
 */
#include "game/ai/Crossroad.h"

#include "engine/physics/Collider.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/manager/CarLayers.h"

namespace Wrenfold::Brimstack::Environment::Crossroad {

namespace {
void Show(const engine::Ref<engine::GameObject>& o, bool visible) {
    if (engine::GameObject* g = o.get())
        g->SetActive(visible);
}
// A car lacking the component is left as it is, so one with only a driver or only a follower still
// gets that part enabled.
template <class Part>
void SwitchOn(engine::GameObject& car) {
    if (auto* b = car.GetComponent<Part>())
        b->SetEnabled(true);
}
}  // namespace

void Crossroad::Describe(engine::Fields& f) {
    f.Field("AICars", &Crossroad::AICars)
        .Field("stopTriggers", &Crossroad::stopTriggers)
        .Field("redLights", &Crossroad::redLights)
        .Field("greenLights", &Crossroad::greenLights);
}

void Crossroad::Activate(bool active) {
    if (!active)
        return;
    activated = true;
    Show(redLights, true);
    StartCrossTraffic();
}

void Crossroad::StartCrossTraffic() {
    for (const auto& ref : AICars) {
        if (engine::GameObject* car = ref.get()) {
            SwitchOn<CarDriver>(*car);
            SwitchOn<CarDriverAI>(*car);
        }
    }
}

void Crossroad::OnTriggerEnter(engine::Collider& other) {
    if (!activated || !Manager::CarLayers::IsPlayerCar(*other.gameObject()))
        return;
    Show(redLights, false);
    Show(greenLights, true);
    for (const auto& t : stopTriggers)
        Show(t, true);
}

}  // namespace Wrenfold::Brimstack::Environment::Crossroad
