/*
 * Runs the chest screen on a small state of its own: the keys still usable here, the coin total on
 * show and the chests already opened. Opening a chest settles keys and coins with ResourceManager
 * first and then starts the flight, so the animation only lets the shown total catch up. When a
 * flight ends with no key left, the menu either offers another key or closes itself. Initialize
 * loads the counts the other steps rely on, so it has to come before the first chest.
 */
#include "game/ui/ChestMenu.h"

#include "engine/core/Fields.h"

#include "engine/services/Settings.h"
#include "engine/tween/Tween.h"
#include "game/manager/LevelManager.h"
#include "game/shop/ResourceManager.h"
#include "game/ui/CoinFly.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Texts.h"

#include <algorithm>

namespace Wrenfold::Brimstack::UI {

using namespace engine;
using Utilities::ResourceManagers::ResourceKeys;
using Utilities::ResourceManagers::ResourceManager;

void ChestMenu::Describe(Fields& f) {
    f.Field("scoreText", &ChestMenu::scoreText)
        .Field("pointContainer", &ChestMenu::pointContainer)
        .Field("noButton", &ChestMenu::noButton)
        .Field("AdButton", &ChestMenu::AdButton)
        .Field("bottomContainer", &ChestMenu::bottomContainer)
        .Field("adAnimation", &ChestMenu::adAnimation)
        .Field("keysParent", &ChestMenu::keysParent)
        .Field("gridLayout", &ChestMenu::gridLayout)
        .Field("endPoint", &ChestMenu::endPoint)
        .Field("coinPrefab", &ChestMenu::coinPrefab)
        .Field("coinParent", &ChestMenu::coinParent)
        .Field("textParent", &ChestMenu::textParent);
}

void ChestMenu::OnCreate() {
    // Invoke looks the method up by this string, so it has to match the name used in the Invoke
    // calls below.
    DefineMethod("EnableNoButton", [this] { EnableNoButton(); });
}

void ChestMenu::Initialize() {
    coin_ = ResourceManager::GetResource(ResourceKeys::Coin);
    // The menu handles at most three keys. With 5 in the balance key_ becomes 3, and the other 2
    // stay in the balance even after ClaimCoins has discarded the menu's share.
    key_ = std::min(ResourceManager::GetResource(ResourceKeys::Key), 3);
    ShowKeys();
    SetText(scoreText, fmt::format("{0}", coin_));
    Invoke("EnableNoButton", 2.0f);
}

void ChestMenu::OnStart() {
    // The menu owns the screen, as the win menu does: the HUD's counters and gauges do not show through.
    if (auto* hud = FindObjectOfType<InGameMenu>())
        hud->gameObject()->SetActive(false);
    SetShown(noButton, false);
    SetShown(AdButton, false);
}

void ChestMenu::ShowKeys() {
    Transform* slots = keysParent.get();
    if (!slots)
        return;
    // With key_ at 2 and three slots, slots 0 and 1 show their first child and slot 2 shows its
    // second.
    for (int i = 0; i < slots->childCount(); ++i) {
        Transform* slot = slots->GetChild(i);
        bool filled = i < key_;
        if (slot->childCount() > 0)
            slot->GetChild(0)->gameObject()->SetActive(filled);
        if (slot->childCount() > 1)
            slot->GetChild(1)->gameObject()->SetActive(!filled);
    }
}

void ChestMenu::EnableNoButton() {
    SetShown(noButton, true);
}

// chestID is the chest's child index in gridLayout. Each refusal comes before the first change of
// state, so a repeated, unknown or too early request costs no key.
void ChestMenu::openChest(int chestID) {
    if (key_ <= 0 || isAnimationPlaying_ || closed_)
        return;
    if (std::find(openedChests_.begin(), openedChests_.end(), chestID) != openedChests_.end())
        return;
    Transform* grid = gridLayout.get();
    if (!grid || chestID < 0 || chestID >= grid->childCount()) {
        Log::Warningf("The chest menu has no chest {}", chestID);
        return;
    }
    isAnimationPlaying_ = true;
    openedChests_.push_back(chestID);
    key_ -= 1;
    ResourceManager::ReduceResource(ResourceKeys::Key, 1);
    Transform* chest = grid->GetChild(chestID);
    if (chest->childCount() > 0)
        chest->GetChild(0)->gameObject()->SetActive(false);
    if (chest->childCount() > 1)
        chest->GetChild(1)->gameObject()->SetActive(true);
    ShowKeys();
    spawnPoint = Ref<Transform>(chest);
    // The upper bound is exclusive, so the factor is 1 to 9. The balance gets the coins here,
    // while coin_ waits for the pieces to land.
    score_ = Random::Range(1, 10) * 100;
    ResourceManager::AddResource(ResourceKeys::Coin, score_);
    Ref<GameObject> popup;
    if (GameObject* t = pointContainer.get()) {
        GameObject* p = Instantiate(*t, chest->position(), math::Identity(), textParent.get());
        if (auto* label = p->GetComponentInChildren<Text>(true))
            label->SetText(fmt::format("{0}", score_));
        popup = Ref<GameObject>(p);
    }
    // Blocks the next chest for a quarter of a second, not for the whole flight, so the flights of
    // several chests can overlap.
    tween::DelayedCall(0.25f, [this] { isAnimationPlaying_ = false; }).BindTo(this);
    PlayCoinAnimation(score_, popup);
}

// Missing references fall back to the menu's own transform, so the flight still runs and still
// reaches its completion, which decides whether the menu goes on or closes.
void ChestMenu::PlayCoinAnimation(int earnedCoin, Ref<GameObject> label) {
    CoinFly::Flight flight;
    flight.coinPrefab = coinPrefab.get();
    flight.parent = coinParent ? coinParent.get() : transform();
    flight.from = spawnPoint ? spawnPoint->position() : transform()->position();
    flight.to = endPoint ? endPoint->position() : transform()->position();
    flight.timings = CoinFly::ChestTimings();
    // With 500 on show and a chest of 300, 30 pieces of 10 raise the text step by step to 800.
    flight.onLand = [this](int amount) {
        coin_ += amount;
        SetText(scoreText, fmt::format("{0}", coin_));
    };
    flight.onComplete = [this, label] { OnChestCoinsLanded(label); };
    CoinFly::Play(*this, earnedCoin, std::move(flight));
}

void ChestMenu::OnChestCoinsLanded(Ref<GameObject> label) {
    if (GameObject* p = label.get())
        Destroy(*p);
    if (key_ > 0 || closed_)
        return;
    // isAdShowed_ counts the offers left, not those shown: it starts at 2 and ShowAd lowers it.
    if (isAdShowed_ <= 0) {
        ClaimCoins();
        return;
    }
    SetShown(AdButton, true);
    Invoke("EnableNoButton", 1.2f);
    SetShown(bottomContainer.get(), false);
}

void ChestMenu::ShowAd() {
    if (closed_ || isAdShowed_ <= 0)
        return;
    isAdShowed_ -= 1;
    if (Animator* a = adAnimation.get())
        a->SetEnabled(false);
    SetShown(AdButton, false);
    SetShown(bottomContainer.get(), true);
    SetShown(noButton, false);
    // Keeps key_ within the three the menu handles. Menu and balance rise together because
    // openChest and ClaimCoins also lower them together.
    if (key_ <= 2) {
        key_ += 1;
        ResourceManager::AddResource(ResourceKeys::Key, 1);
        ShowKeys();
    }
}

void ChestMenu::ClaimCoins() {
    // Closing twice (the last chest's coins landing after the no button) must not open two win menus.
    if (closed_)
        return;
    // Set before the rest, because openChest, ShowAd and OnChestCoinsLanded all test it to ignore
    // late input and landings.
    closed_ = true;
    while (key_ > 0) {
        key_ -= 1;
        ResourceManager::ReduceResource(ResourceKeys::Key, 1);
    }
    DestroyMenu();
    if (auto* lm = Manager::LevelManager::Instance())
        lm->ShowWinMenu();
}

}  // namespace Wrenfold::Brimstack::UI
