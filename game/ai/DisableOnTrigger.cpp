/*
 * Responds to any collider entering the trigger by recording the entry and disabling three linked
 * parts of one car.
 */
#include "game/ai/DisableOnTrigger.h"

#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"

namespace {
// An unset reference is passed over, so the remaining parts are still switched off.
template <class T>
void SwitchOff(const engine::Ref<T>& part) {
    if (T* b = part.get())
        b->SetEnabled(false);
}
}  // namespace

void DisableOnTrigger::Describe(engine::Fields& f) {
    f.Field("AIController", &DisableOnTrigger::AIController)
        .Field("CarDriver", &DisableOnTrigger::CarDriver)
        .Field("CarDriverAI", &DisableOnTrigger::CarDriverAI);
}

void DisableOnTrigger::OnTriggerEnter(engine::Collider&) {
    triggered_ = true;
    SwitchOff(CarDriverAI);
    SwitchOff(CarDriver);
    SwitchOff(AIController);
}
