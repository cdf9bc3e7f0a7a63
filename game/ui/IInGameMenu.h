// What the road objects and the player car ask of the HUD: the mud warning glow and the good-landing
// badge. The HUD implements it and registers itself as the live one; with no HUD the calls are skipped.
#pragma once

#include "engine/core/Object.h"

namespace Wrenfold::Brimstack::UI {

class IInGameMenu {
  public:
    virtual ~IInGameMenu() = default;

    // The live HUD, or null.
    static IInGameMenu* Instance() { return instance_.get(); }
    static void SetInstance(engine::Ref<IInGameMenu> hud) { instance_ = std::move(hud); }

    // Starts the glow while the level manager's onMud is set, lets it come to rest otherwise.
    virtual void MudWarningGlow() = 0;
    // Shows the badge after a landing that did not end in the sea.
    virtual void GoodLandingInvoke() = 0;

  private:
    static inline engine::Ref<IInGameMenu> instance_;
};

}  // namespace Wrenfold::Brimstack::UI
