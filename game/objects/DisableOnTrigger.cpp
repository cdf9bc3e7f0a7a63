/*
 * Any entering collider disables the three linked parts.
 */
#include "game/objects/DisableOnTrigger.h"

namespace {
template <class T>
void SwitchOff(const engine::Ref<T>& part) {
    // The references are typed by interface, so the owner is cast to reach SetEnabled; an empty
    // reference or a non-Behaviour owner is skipped.
    if (auto* b = dynamic_cast<engine::Behaviour*>(part.owner()); b && part)
        b->SetEnabled(false);
}
}  // namespace

void DisableOnTrigger::Describe(engine::Fields& f) {
    f.Field("AIController", &DisableOnTrigger::AIController)
        .Field("CarDriver", &DisableOnTrigger::CarDriver)
        .Field("CarDriverAI", &DisableOnTrigger::CarDriverAI);
}

void DisableOnTrigger::OnTriggerEnter(engine::Collider&) {
    SwitchOff(CarDriverAI);
    SwitchOff(CarDriver);
    SwitchOff(AIController);
}
