// The UI's side of a level: on each level manager's creation it builds the main menu and the HUD, and
// then opens the result menus on the level manager's events (the chest menu when chests are offered,
// the win menu when the win is booked, the try-car menu when the next car is offered, the lose menu
// when the level is lost) and applies the stored tuning values when the level and the car are ready.
// The result menus are copied (inactive, nothing in them created) while the level loads and shown
// when their event comes, so the level's end copies no template.
#pragma once

namespace Wrenfold::Brimstack::UI {

// Registers the listener for every runtime's game module (idempotent; RegisterMenuTypes does it).
void RegisterLevelMenus();

}  // namespace Wrenfold::Brimstack::UI
