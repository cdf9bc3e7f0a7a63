/*
 * Connects a level's events to the screens shown for them. RegisterLevelMenus installs two
 * subscriptions for a game module; the one for a new level runs ListenTo, which builds the start
 * UI, stores inactive copies of the result menus and then subscribes to that level's events. The
 * handlers take their copy out of the shared ResultMenus state through Show or OpenMenu and, the
 * lose menu aside, pass the menu its data.
 */
#include "game/ui/LevelMenus.h"

#include "engine/core/Engine.h"
#include "game/core/GameModule.h"
#include "game/manager/LevelManager.h"
#include "game/ui/ChestMenu.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/SettingMenu.h"
#include "game/ui/TryCarMenu.h"
#include "game/ui/WinMenu.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack::UI {

using namespace engine;
using Manager::LevelManager;

namespace {

// The main menu and a fresh HUD following the level's car.
void InstantiateUI(LevelManager& level) {
    // Existing HUDs go before the new copy is made: a search after Instantiate would find the new
    // one and destroy it too.
    for (auto* hud : FindObjectsOfType<InGameMenu>(true))
        Destroy(*hud->gameObject());
    if (GameObject* t = level.mainMenuPrefab.get())
        Instantiate(*t);
    if (GameObject* t = level.inGameMenuPrefab.get()) {
        GameObject* copy = Instantiate(*t);
        if (auto* hud = copy->GetComponent<InGameMenu>())
            hud->Initialize(level.PlayerController());
        else
            Log::Error("The level's HUD template has no InGameMenu");
    }
}

// The result menus of the level being played, copied inactive while it loads.
struct ResultMenus {
    Ref<GameObject> chest, win, tryCar, lose;
};
// One set for the game state, not one per level: each ListenTo overwrites the refs stored by the
// one before.
ResultMenus& Prepared() {
    return Core::GameState<ResultMenus>();
}

// A template that is not set gives an empty ref. Show treats that like a used copy and turns to
// the template itself.
Ref<GameObject> Prepare(const Ref<GameObject>& menuTemplate) {
    GameObject* t = menuTemplate.get();
    return t ? Ref<GameObject>(InstantiateInactive(*t)) : Ref<GameObject>();
}

// The level's copy of a menu template shown (a fresh copy when it was used already or is gone).
GameObject* Show(Ref<GameObject>& prepared, const Ref<GameObject>& menuTemplate) {
    if (GameObject* copy = prepared.get(); copy && !copy->activeSelf() && !copy->IsDestroying()) {
        // Emptying the ref makes a copy single-use: when the same event comes again, Show finds
        // nothing prepared and instantiates the template.
        prepared.reset();
        copy->SetActive(true);
        return copy;
    }
    GameObject* t = menuTemplate.get();
    return t ? Instantiate(*t) : nullptr;
}

// The level's menu shown, with its menu component, or null (logged).
template <class M>
M* OpenMenu(Ref<GameObject>& prepared, const Ref<GameObject>& menuTemplate, const char* what) {
    GameObject* copy = Show(prepared, menuTemplate);
    M* menu = copy ? copy->GetComponent<M>() : nullptr;
    if (!menu)
        Log::Errorf("The level's {} template has no menu component", what);
    return menu;
}

void ListenTo(LevelManager& level) {
    InstantiateUI(level);
    Prepared() = {Prepare(level.chestMenu), Prepare(level.winMenu), Prepare(level.tryCarMenu),
                  Prepare(level.loseMenu)};
    // The handlers are held by this same level's events, so the plain pointer is valid whenever
    // one of them runs.
    LevelManager* lm = &level;
    level.OnLevelReady.Subscribe(level, [] { Settings::SettingMenu::UpdateGameVariable(); });
    level.OnChestsOffered.Subscribe(level, [lm] {
        // Without a chest menu the level is sent on to its win menu, so its end does not wait for
        // a screen that never opened.
        if (auto* menu = OpenMenu<ChestMenu>(Prepared().chest, lm->chestMenu, "chest menu"))
            menu->Initialize();
        else
            lm->ShowWinMenu();
    });
    level.OnLevelWon.Subscribe(level, [lm](int nextLevelIndex) {
        if (auto* menu = OpenMenu<WinMenu>(Prepared().win, lm->winMenu, "win menu"))
            menu->Initialize(nextLevelIndex, lm->Score(), lm->LevelData().racingLevel, lm->PlayerRank());
    });
    level.OnTryCarOffered.Subscribe(level, [lm](const Shop::CarList::CarData& next,
                                                const std::function<void()>& onMenuClose, float progress) {
        if (auto* menu = OpenMenu<TryCarMenu>(Prepared().tryCar, lm->tryCarMenu, "try-car menu"))
            menu->Initialize(next, onMenuClose, progress);
        else if (onMenuClose)
            onMenuClose();  // nothing to wait for: the win menu goes on
    });
    level.OnPlayerLose.Subscribe(level, [lm] {
        if (InGameMenu* hud = InGameMenu::Instance())
            hud->gameObject()->SetActive(false);
        // Show is enough here: no data is passed to the lose menu, so its component is not looked
        // up.
        if (!Show(Prepared().lose, lm->loseMenu))
            Log::Error("The level has no lose menu");
    });
}

void Install(Core::GameModule& game) {
    LevelManager::OnLevelCreated(game).Subscribe([](LevelManager& level) { ListenTo(level); });
    // Drift values are applied from the car's own event; UpdateGameVariable, run when the level is
    // ready, leaves them out.
    PlayerController::OnCarInitialized(game).Subscribe(
        [](PlayerController& car) { Settings::SettingMenu::UpdateDriftVariable(car); });
}

}  // namespace

void RegisterLevelMenus() {
    Core::AddGameInstaller(&Install);
}

}  // namespace Wrenfold::Brimstack::UI
