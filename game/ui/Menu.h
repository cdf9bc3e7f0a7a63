// The common base of the full-screen menus and overlays: each one closes through DestroyMenu(), which
// by default destroys the menu's object (menus that must undo something on closing override it).
// A menu is listed with its runtime's UI module while it is enabled, so the open menus are found by
// asking (Menu::Open) rather than by searching the scenes.
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/UiModule.h"

#include <vector>

namespace Wrenfold::Brimstack::UI {

class Menu : public engine::Behaviour {
  public:
    virtual void DestroyMenu() { engine::Destroy(*gameObject()); }

    // The first open menu of type T in rt, in the order they opened (one being destroyed is no
    // longer open); null when none is.
    template <class T>
    static T* Open(engine::Runtime& rt) {
        if (auto* ui = rt.FindModule<engine::UiModule>()) {
            for (engine::Component* c : ui->screens()) {
                if (auto* t = dynamic_cast<T*>(c);
                    t && !c->IsDestroying() && !c->gameObject()->IsDestroying())
                    return t;
            }
        }
        return nullptr;
    }
    // How many menus of the given types are open in rt.
    template <class... T>
    static int CountOpen(engine::Runtime& rt) {
        int n = 0;
        if (auto* ui = rt.FindModule<engine::UiModule>()) {
            for (engine::Component* c : ui->screens()) {
                if (!c->IsDestroying() && !c->gameObject()->IsDestroying())
                    n += ((dynamic_cast<T*>(c) != nullptr) || ...) ? 1 : 0;
            }
        }
        return n;
    }

  protected:
    Menu() = default;
    // Subclasses that override these call them.
    void OnEnable() override {
        if (auto* ui = Screens())
            ui->AddScreen(this);
    }
    void OnDisable() override {
        if (auto* ui = Screens())
            ui->RemoveScreen(this);
    }

  private:
    // The UI module of the runtime the menu's scene runs in.
    engine::UiModule* Screens() const {
        engine::Runtime* rt = gameObject()->scene() ? gameObject()->scene()->runtime() : nullptr;
        return rt ? rt->FindModule<engine::UiModule>() : nullptr;
    }
};

}  // namespace Wrenfold::Brimstack::UI
