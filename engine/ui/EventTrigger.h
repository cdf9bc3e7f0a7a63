// A component that turns pointer events on its object into UiEvents: entries bound in content or
// added at run time (a first-press hint that removes itself, for instance).
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

#include <array>
#include <vector>

namespace engine {

enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, Drag };
template <>
struct EnumNames<EventTriggerType> {
    static constexpr std::array<std::string_view, 6> names{"PointerEnter", "PointerExit",  "PointerDown",
                                                           "PointerUp",    "PointerClick", "Drag"};
};

struct EventTriggerEntry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    UiEvent<> callback;

    static void Describe(FieldBuilder<EventTriggerEntry>& f) {
        f.Field("eventID", &EventTriggerEntry::eventID).Field("callback", &EventTriggerEntry::callback);
    }
};

class EventTrigger final : public Component,
                           public IPointerEnterHandler,
                           public IPointerExitHandler,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IPointerClickHandler,
                           public IDragHandler {
    BRIM_TYPE(EventTrigger)
  public:
    std::vector<EventTriggerEntry> triggers;

    // A new, empty entry for event `id`. The reference lasts until the next entry is added; keep
    // the index (triggers.size() - 1) to reach the entry later.
    EventTriggerEntry& AddEntry(EventTriggerType id);

    void OnPointerEnter(const PointerEventData&) override { Fire(EventTriggerType::PointerEnter); }
    void OnPointerExit(const PointerEventData&) override { Fire(EventTriggerType::PointerExit); }
    void OnPointerDown(const PointerEventData&) override { Fire(EventTriggerType::PointerDown); }
    void OnPointerUp(const PointerEventData&) override { Fire(EventTriggerType::PointerUp); }
    void OnPointerClick(const PointerEventData&) override { Fire(EventTriggerType::PointerClick); }
    void OnDrag(const PointerEventData&) override { Fire(EventTriggerType::Drag); }

    static void Describe(Fields& f) { f.Field("triggers", &EventTrigger::triggers); }

  private:
    void Fire(EventTriggerType id);
};

}  // namespace engine
