// UI type registration.
#include "engine/ui/UiTypes.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SteeringWheel.h"

namespace engine {

// Needs no Runtime: it only makes the types known to TypeRegistry, while layout and pointer
// routing come from the module that InstallUi adds. A new UI component needs its own line here
// before content files can hold it.
void RegisterUiTypes() {
    TypeRegistry::Register<Canvas>();
    TypeRegistry::Register<RectTransform>();
    TypeRegistry::Register<Image>();
    TypeRegistry::Register<Text>();
    TypeRegistry::Register<Label>();
    TypeRegistry::Register<Button>();
    TypeRegistry::Register<Slider>();
    TypeRegistry::Register<InputField>();
    TypeRegistry::Register<Dropdown>();
    TypeRegistry::Register<EventTrigger>();
    TypeRegistry::Register<SteeringWheel>();
}

}  // namespace engine
