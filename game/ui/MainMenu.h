// The start screen over a level waiting for its first touch: the wallet, a best-score figure, the
// keys held, the five-step track up to the next police level and the settings button. When play
// begins it reveals the HUD and removes itself.
#pragma once

#include "engine/ui/Graphic.h"
#include "game/ui/Menu.h"

#include <string>
#include <vector>

namespace Wrenfold::Brimstack::UI {

class MainMenu : public Menu {
    BRIM_TYPE(MainMenu)
  public:
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> bestScoreText;
    engine::Ref<engine::GameObject> settingMenuPrefab;
    std::vector<engine::Ref<engine::Image>> keyImages;
    std::vector<engine::Ref<engine::Image>> levelBorders;
    std::vector<engine::Ref<engine::Text>> levelNumbers;
    std::vector<engine::Ref<engine::Image>> midLevelBars;
    std::string completedLevelSprite;

    void ShowSettings();

    void OnStart() override;
    void OnFrame() override;
    static void Describe(engine::Fields& f);

  private:
    void InitializeLevelProgress();
    void InitializeKeys();
};

}  // namespace Wrenfold::Brimstack::UI
