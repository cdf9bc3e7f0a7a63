// Registers the menus, the HUD and the start-up behaviour with the content loader, and the menu
// operations that buttons bound in content may call.
#pragma once

namespace Wrenfold::Brimstack::UI {

void RegisterMenuTypes();

}  // namespace Wrenfold::Brimstack::UI
