// What the road objects and the player car ask of the HUD: the mud warning glow and the good-landing
// badge. The HUD implements it and registers itself as the live one; with no HUD the calls are skipped.
#pragma once

#include "engine/core/Object.h"
#include "game/core/GameModule.h"

namespace Wrenfold::Brimstack::UI {

class IInGameMenu {
  public:
    virtual ~IInGameMenu() = default;

    // The live HUD, or null.
    static IInGameMenu* Instance() { return perRuntime().instance.get(); }
    static void SetInstance(engine::Ref<IInGameMenu> hud) { perRuntime().instance = std::move(hud); }

    // Starts the glow while the level manager's onMud is set, lets it come to rest otherwise.
    virtual void MudWarningGlow() = 0;
    // Shows the badge after a landing that did not end in the sea.
    virtual void GoodLandingInvoke() = 0;

  private:
    // The live HUD, per runtime (see game/core/GameModule.h).
    struct PerRuntime {
        engine::Ref<IInGameMenu> instance;
    };
    static PerRuntime& perRuntime() { return Wrenfold::Brimstack::Core::GameState<PerRuntime>(); }
};

}  // namespace Wrenfold::Brimstack::UI
