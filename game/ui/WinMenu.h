// The screen after a won level: the coins earned, booked as they are or multiplied by a factor that
// falls from 6 to 3, flown into the wallet counter; then the try-car offer or the next level. The
// multiplied offer shows no advertisement: its button books the multiplied coins at once.
#pragma once

#include "engine/fx/Animator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/Menu.h"

#include <vector>

namespace Wrenfold::Brimstack::UI {

class WinMenu : public Menu {
    BRIM_TYPE(WinMenu)
  public:
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Text> AdText;
    engine::Ref<engine::Text> AdFactorText;
    engine::Ref<engine::Text> earnedCoinText;
    engine::Ref<engine::Button> claimButton;
    engine::Ref<engine::Button> AdButton;
    engine::Ref<engine::Animator> adAnimation;
    engine::Ref<engine::Animator> rankAnimation;
    engine::Ref<engine::Transform> spawnPoint;
    engine::Ref<engine::Transform> endPoint;
    engine::Ref<engine::GameObject> coinPrefab;
    std::vector<engine::Ref<engine::GameObject>> rankings;

    void Initialize(int nextLevelIndex, int score);
    void Initialize(int nextLevelIndex, int score, bool isRaceLevel, int playerRank);
    void EnableClaimButton();
    void DecreaseAdFactor();
    void ClaimCoins();
    void ShowAd();

    // Read by tests and the built-in driver.
    int score() const { return score_; }
    int multiplyFactor() const { return multiplyFactor_; }
    int coin() const { return coin_; }
    int nextLevelIndex() const { return nextLevelIndex_; }

    void OnCreate() override;
    void OnStart() override;

    static void Describe(engine::Fields& f);

  private:
    void OnWinMenuActionsComplete();
    void LoadNextLevel();
    void FlyCoins();
    void SetButtonsInteractable(bool on);

    int score_ = 0;
    int nextLevelIndex_ = 0;
    int coin_ = 0;
    int multiplyFactor_ = 6;
    int earnedShown_ = 0;
};

}  // namespace Wrenfold::Brimstack::UI
