// The screen after a lost level: the wallet balance, a retry of the same level (shown after 1 s) and
// a skip to the next one. Nothing is booked.
#pragma once

#include "engine/ui/Graphic.h"
#include "game/ui/Menu.h"

namespace Wrenfold::Brimstack::UI {

class LoseMenu : public Menu {
    BRIM_TYPE(LoseMenu)
  public:
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::GameObject> retryButton;

    void Retry();
    void SkipLevel();

    void OnStart() override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::UI
