#include "game/ai/StopTrigger.h"

#include "engine/physics/Collider.h"
#include "game/ai/AIController.h"

namespace Wrenfold::Brimstack::Environment::Crossroad {

namespace {
// The controller of a traffic car whose collider sits on the controller's own object.
AIController* TrafficCar(const engine::Collider& c) {
    const engine::GameObject& o = *c.gameObject();
    if (o.layer() == StopTrigger::IgnoredLayer)
        return nullptr;
    AIController* car = o.GetComponent<AIController>();
    return car && !car->raceCar ? car : nullptr;
}
}  // namespace

void StopTrigger::OnTriggerEnter(engine::Collider& other) {
    if (AIController* car = TrafficCar(other))
        car->activeSmoke();
}

void StopTrigger::OnTriggerExit(engine::Collider& other) {
    if (AIController* car = TrafficCar(other)) {
        car->StopCar();
        car->deactiveSmokeOnDelay();
    }
}

}  // namespace Wrenfold::Brimstack::Environment::Crossroad
