// The HUD of a level: fuel gauge, route progress, drift score, combo counter and bar, race rank,
// speed, level number, the bonus levels' coin counter, the mud warning glow, the good-landing badge,
// the low-fuel alarm, and the buttons of the settings panel and the tuning menu. It only displays;
// opening the tuning menu is the one thing that changes the game (it pauses time).
#pragma once

#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/core/GameModule.h"
#include "game/core/ICoinCounter.h"
#include "game/core/IInGameMenu.h"

#include <string>
#include <vector>

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::UI {

class InGameMenu : public engine::Behaviour, public IInGameMenu, public ICoinCounter {
    BRIM_TYPE(InGameMenu)
  public:
    static InGameMenu* Instance() {
        auto* state = Wrenfold::Brimstack::Core::FindGameState<PerRuntime>();
        return state ? state->instance.get() : nullptr;
    }

    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::GameObject> settingMenuPrefab;
    engine::Ref<engine::GameObject> settingMenuDebugPrefab;
    engine::Ref<engine::Image> gasArrow;
    engine::Ref<engine::Image> mudWarningGlow;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::Image> comboBarImage;
    engine::Ref<engine::Text> comboText;
    engine::Ref<engine::Text> scoreText;
    float lastProgress = 0;
    engine::Ref<engine::Text> speedText;
    std::vector<std::string> goodLanding;
    engine::Ref<engine::Image> goodLandingText;
    engine::Ref<engine::Image> ranking;
    float fuelCapacity = 100;
    float currentFuel = 0;
    std::vector<std::string> spriteRank;

    void Initialize(PlayerController* player);
    void ShowAndStart();
    // The coin counter's seam: coins flown to the HUD (the bonus cubes' combo coins) land on coinText.
    engine::Transform* CoinParent() override { return transform(); }
    engine::Vec3 CoinTextPosition() const override;
    void UpdateCollectedCoins() override;
    void MudWarningGlow() override;
    void GoodLandingInvoke() override;
    void ShowSetting();
    void ShowSettingsDebug();

    // The glow's shake is running (and not merely finishing its last cycle).
    bool mudGlowRunning() const { return sequence.IsActive() && !glowEnding_; }
    bool mudGlowActive() const { return sequence.IsActive(); }

    void OnDestroy() override;
    static void Describe(engine::Fields& f);

  private:
    void OnFuelChanged(float fuel);
    void OnProgressChange(float progress);
    void OnScoreChanged(int score);
    void OnSpeedChanged(float speed);
    void PlayerOnComboChanged(int combo);
    void PlayerOnComboPercentChanged(float percent);
    void ChangeRankText(int rank);
    void InitializeBonusLevelUI();
    engine::Routine LowFuelAlarm();

    // The live HUD, per runtime (see game/core/GameModule.h).
    struct PerRuntime {
        engine::Ref<InGameMenu> instance;
    };
    static PerRuntime& perRuntime() { return Wrenfold::Brimstack::Core::GameState<PerRuntime>(); }
    engine::tween::Sequence sequence;
    bool glowEnding_ = false;
    engine::Vec3 badgeScale_{1.0f};
    bool badgeScaleKnown_ = false;
};

}  // namespace Wrenfold::Brimstack::UI
