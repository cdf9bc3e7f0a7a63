// Event trigger dispatch.
#include "engine/ui/EventTrigger.h"

namespace engine {

EventTriggerEntry& EventTrigger::AddEntry(EventTriggerType id) {
    triggers.emplace_back();
    triggers.back().eventID = id;
    return triggers.back();
}

void EventTrigger::Fire(EventTriggerType id) {
    // Entries added by a callback wait for the next event; each callback runs from a copy so an
    // entry added meanwhile cannot move it.
    std::size_t n = triggers.size();
    for (std::size_t i = 0; i < n && i < triggers.size(); ++i) {
        if (triggers[i].eventID != id)
            continue;
        UiEvent<> cb = triggers[i].callback;
        cb.Invoke();
    }
}

}  // namespace engine
