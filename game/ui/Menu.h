// The common base of the full-screen menus and overlays: each one closes through DestroyMenu(), which
// by default destroys the menu's object (menus that must undo something on closing override it).
#pragma once

#include "engine/core/Engine.h"

namespace Wrenfold::Brimstack::UI {

class Menu : public engine::Behaviour {
  public:
    virtual void DestroyMenu() { engine::Destroy(*gameObject()); }

  protected:
    Menu() = default;
};

}  // namespace Wrenfold::Brimstack::UI
