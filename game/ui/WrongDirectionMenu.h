// A warning overlay that removes itself after its countdown, in real time: it closes on time even while
// the game is frozen.
#pragma once

#include "engine/tween/Tween.h"
#include "game/ui/Menu.h"

namespace Wrenfold::Brimstack::UI {

class WrongDirectionMenu : public Menu {
    BRIM_TYPE(WrongDirectionMenu)
  public:
    float inputCountdown = 2;
    engine::tween::Tween textTween;
    engine::tween::Tween countTween;

    void StartCountdown();
    void DestroyMenu() override;

    void OnStart() override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::UI
