// The chest screen after a won level with 3 or more keys: each key opens one chest of the grid, which
// books 100 to 900 coins at once and flies them to the balance. With the keys spent, an extra-key offer
// (no advertisement: it grants the key at once) appears at most twice. Closing discards the keys left
// in the menu and opens the win menu for the level's own coins.
#pragma once

#include "engine/fx/Animator.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/Menu.h"

#include <vector>

namespace Wrenfold::Brimstack::UI {

class ChestMenu : public Menu {
    BRIM_TYPE(ChestMenu)
  public:
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::GameObject> pointContainer;
    engine::Ref<engine::Button> noButton;
    engine::Ref<engine::Button> AdButton;
    engine::Ref<engine::GameObject> bottomContainer;
    engine::Ref<engine::Animator> adAnimation;
    engine::Ref<engine::Transform> keysParent;
    engine::Ref<engine::Transform> gridLayout;
    engine::Ref<engine::Transform> endPoint;
    engine::Ref<engine::GameObject> coinPrefab;
    engine::Ref<engine::Transform> coinParent;
    engine::Ref<engine::Transform> textParent;

    void Initialize();
    void openChest(int chestID);
    void ShowAd();
    void ClaimCoins();

    // Read by tests and the built-in driver.
    int key() const { return key_; }
    int coin() const { return coin_; }
    int isAdShowed() const { return isAdShowed_; }
    bool isAnimationPlaying() const { return isAnimationPlaying_; }
    const std::vector<int>& openedChests() const { return openedChests_; }

    void OnCreate() override;
    void OnStart() override;
    static void Describe(engine::Fields& f);

  private:
    void ShowKeys();
    void EnableNoButton();
    void PlayCoinAnimation(int earnedCoin, engine::Ref<engine::GameObject> label);
    void OnChestCoinsLanded(engine::Ref<engine::GameObject> label);

    engine::Ref<engine::Transform> spawnPoint;
    std::vector<int> openedChests_;
    int key_ = 0;
    int score_ = 0;
    int coin_ = 0;
    bool isAnimationPlaying_ = false;
    int isAdShowed_ = 2;
    bool closed_ = false;
};

}  // namespace Wrenfold::Brimstack::UI
