/*
 * Shows a won level's coins, pays them out and moves on. Initialize fills the labels, and a bonus
 * factor then falls step by step while the player decides. ClaimCoins pays the plain score and
 * ShowAd the score times the current factor; both lock the buttons and start the coin flight. When
 * the flight completes, the sum is added to the stored coins, the try-car menu or the next level
 * follows, and this menu closes.
 */
#include "game/ui/WinMenu.h"

#include "engine/core/Fields.h"

#include "engine/services/Settings.h"
#include "game/levels/LevelScenes.h"
#include "game/manager/LevelManager.h"
#include "game/shop/ResourceManager.h"
#include "game/ui/CoinFly.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Texts.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Wrenfold::Brimstack::UI {

using namespace engine;
using Utilities::ResourceManagers::ResourceKeys;
using Utilities::ResourceManagers::ResourceManager;

namespace {
// Coins times a multiplier, or a sum of coins, held at the largest int instead of wrapping.
int Saturated(std::int64_t coins) {
    // Callers widen to 64 bits before they multiply or add, since an int result would overflow
    // before reaching this clamp. 2,000,000,000 coins times 6 come out as 2,147,483,647.
    return static_cast<int>(std::clamp<std::int64_t>(coins, INT_MIN, INT_MAX));
}
}  // namespace

void WinMenu::Describe(Fields& f) {
    f.Field("scoreText", &WinMenu::scoreText)
        .Field("AdText", &WinMenu::AdText)
        .Field("AdFactorText", &WinMenu::AdFactorText)
        .Field("earnedCoinText", &WinMenu::earnedCoinText)
        .Field("claimButton", &WinMenu::claimButton)
        .Field("AdButton", &WinMenu::AdButton)
        .Field("adAnimation", &WinMenu::adAnimation)
        .Field("rankAnimation", &WinMenu::rankAnimation)
        .Field("spawnPoint", &WinMenu::spawnPoint)
        .Field("endPoint", &WinMenu::endPoint)
        .Field("coinPrefab", &WinMenu::coinPrefab)
        .Field("rankings", &WinMenu::rankings);
}

void WinMenu::OnCreate() {
    // Invoke and CancelInvoke look these up by name, so the strings must match those used below.
    DefineMethod("EnableClaimButton", [this] { EnableClaimButton(); });
    DefineMethod("DecreaseAdFactor", [this] { DecreaseAdFactor(); });
}

void WinMenu::Initialize(int nextLevelIndex, int score) {
    // Even a score of zero or less pays one coin.
    score_ = std::max(score, 1);
    nextLevelIndex_ = nextLevelIndex;
    SetText(earnedCoinText, fmt::format("+{0}", score_));
    multiplyFactor_ = 6;
    SetText(AdFactorText, fmt::format("X{0}", multiplyFactor_));
    // The label shows what the bonus adds to the coins already displayed, hence the factor minus
    // one: a score of 50 reads "+50", "X6" and "+250", 300 in total.
    SetText(AdText, fmt::format("+{0}", Saturated(std::int64_t{score_} * (multiplyFactor_ - 1))));
    coin_ = ResourceManager::GetResource(ResourceKeys::Coin);
    SetText(scoreText, fmt::format("{0}", coin_));
}

void WinMenu::Initialize(int nextLevelIndex, int score, bool isRaceLevel, int playerRank) {
    Initialize(nextLevelIndex, score);
    if (isRaceLevel) {
        // The rank badge's animation calls EnableClaimButton and DecreaseAdFactor when it wants them.
        if (playerRank >= 1 && playerRank <= static_cast<int>(rankings.size()))
            SetShown(rankings[static_cast<std::size_t>(playerRank - 1)].get(), true);
        else
            Log::Warningf("The win menu has no badge for rank {}", playerRank);
        if (Animator* a = rankAnimation.get())
            a->SetEnabled(true);
        // Leaves out the timers below. DecreaseAdFactor schedules its own next call, so a timer
        // besides the animation's call would start a second countdown.
        return;
    }
    Invoke("EnableClaimButton", 1.0f);
    Invoke("DecreaseAdFactor", 2.0f);
}

void WinMenu::OnStart() {
    if (auto* hud = FindObjectOfType<InGameMenu>())
        hud->gameObject()->SetActive(false);
    SetShown(claimButton, false);
}

void WinMenu::EnableClaimButton() {
    SetShown(claimButton, true);
}

void WinMenu::DecreaseAdFactor() {
    // A factor of 4 still passes and becomes 3, where the countdown ends. Started by the timer,
    // the factor is 5, 4 and 3 after about 2, 4 and 6 seconds.
    if (multiplyFactor_ < 4)
        return;
    if (Button* b = AdButton.get()) {
        if (auto* a = b->GetComponent<Animator>())
            a->Rebind();
    }
    multiplyFactor_ -= 1;
    SetText(AdFactorText, fmt::format("X{0}", multiplyFactor_));
    SetText(AdText, fmt::format("+{0}", Saturated(std::int64_t{score_} * (multiplyFactor_ - 1))));
    Invoke("DecreaseAdFactor", 2.0f);
}

void WinMenu::SetButtonsInteractable(bool on) {
    if (Button* b = claimButton.get())
        b->SetInteractable(on);
    if (Button* b = AdButton.get())
        b->SetInteractable(on);
}

void WinMenu::ClaimCoins() {
    // Both buttons are locked before the flight, so the same win cannot be paid by a second press.
    SetButtonsInteractable(false);
    FlyCoins();
}

void WinMenu::ShowAd() {
    // The animation is stopped before the scale is reset, or it could overwrite the scale again.
    if (Animator* a = adAnimation.get())
        a->SetEnabled(false);
    if (Button* b = AdButton.get())
        b->transform()->SetLocalScale(Vec3(1.0f));
    SetButtonsInteractable(false);
    // A pending drop would otherwise change the factor and the labels while the coins are flying.
    CancelInvoke("DecreaseAdFactor");
    // The total replaces the score, so the flight and the final payout use the same number: 50 at
    // X6 becomes 300.
    score_ = Saturated(std::int64_t{score_} * multiplyFactor_);
    FlyCoins();
}

void WinMenu::FlyCoins() {
    // The labels run on earnedShown_ and coin_: the first falls as coins take off, the second
    // rises as they land. score_ stays whole for the payout at the end.
    earnedShown_ = score_;
    CoinFly::Flight flight;
    flight.coinPrefab = coinPrefab.get();
    flight.parent = transform();
    flight.from = spawnPoint ? spawnPoint->position() : transform()->position();
    flight.to = endPoint ? endPoint->position() : transform()->position();
    flight.onTakeOff = [this](int amount) {
        earnedShown_ -= amount;
        SetText(earnedCoinText, fmt::format("+{0}", earnedShown_));
    };
    flight.onLand = [this](int amount) {
        coin_ = Saturated(std::int64_t{coin_} + amount);
        SetText(scoreText, fmt::format("{0}", coin_));
    };
    flight.onComplete = [this] { OnWinMenuActionsComplete(); };
    CoinFly::Play(*this, score_, std::move(flight));
}

void WinMenu::OnWinMenuActionsComplete() {
    // The stored coins grow here, in one sum; the landings before this changed only the label.
    ResourceManager::AddResource(ResourceKeys::Coin, score_);
    int next = nextLevelIndex_;
    auto* lm = Manager::LevelManager::Instance();
    // The callback captures the level number by value, not the menu, because this menu is
    // destroyed below and the callback may run later. Without a level manager or an offer the next
    // level is loaded directly.
    bool shown = lm && lm->TryShowTryCarMenu([next] { LevelSystem::LoadLevelScene(next); });
    if (!shown)
        LoadNextLevel();
    DestroyMenu();
}

void WinMenu::LoadNextLevel() {
    LevelSystem::LoadLevelScene(nextLevelIndex_);
}

}  // namespace Wrenfold::Brimstack::UI
