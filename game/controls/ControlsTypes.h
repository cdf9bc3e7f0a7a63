// Registers the steering controls by name (and their content-callable methods) so the control
// templates in content/ can be loaded.
#pragma once

namespace Wrenfold::Brimstack::UI::Controllers {

void RegisterControlsTypes();

}  // namespace Wrenfold::Brimstack::UI::Controllers
