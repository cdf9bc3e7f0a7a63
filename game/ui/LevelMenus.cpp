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

// A copy of the level's menu template with its menu component, or null (logged).
template <class M>
M* OpenMenu(const Ref<GameObject>& menuTemplate, const char* what) {
    GameObject* t = menuTemplate.get();
    M* menu = t ? Instantiate(*t)->GetComponent<M>() : nullptr;
    if (!menu)
        Log::Errorf("The level's {} template has no menu component", what);
    return menu;
}

void ListenTo(LevelManager& level) {
    InstantiateUI(level);
    LevelManager* lm = &level;
    level.OnLevelReady.Subscribe(level, [] { Settings::SettingMenu::UpdateGameVariable(); });
    level.OnChestsOffered.Subscribe(level, [lm] {
        if (auto* menu = OpenMenu<ChestMenu>(lm->chestMenu, "chest menu"))
            menu->Initialize();
        else
            lm->ShowWinMenu();
    });
    level.OnLevelWon.Subscribe(level, [lm](int nextLevelIndex) {
        if (auto* menu = OpenMenu<WinMenu>(lm->winMenu, "win menu"))
            menu->Initialize(nextLevelIndex, lm->Score(), lm->LevelData().racingLevel, lm->PlayerRank());
    });
    level.OnTryCarOffered.Subscribe(level, [lm](const Shop::CarList::CarData& next,
                                                const std::function<void()>& onMenuClose, float progress) {
        if (auto* menu = OpenMenu<TryCarMenu>(lm->tryCarMenu, "try-car menu"))
            menu->Initialize(next, onMenuClose, progress);
        else if (onMenuClose)
            onMenuClose();  // nothing to wait for: the win menu goes on
    });
    level.OnPlayerLose.Subscribe(level, [lm] {
        if (InGameMenu* hud = InGameMenu::Instance())
            hud->gameObject()->SetActive(false);
        if (GameObject* t = lm->loseMenu.get())
            Instantiate(*t);
        else
            Log::Error("The level has no lose menu");
    });
}

void Install(Core::GameModule& game) {
    LevelManager::OnLevelCreated(game).Subscribe([](LevelManager& level) { ListenTo(level); });
    PlayerController::OnCarInitialized(game).Subscribe(
        [](PlayerController& car) { Settings::SettingMenu::UpdateDriftVariable(car); });
}

}  // namespace

void RegisterLevelMenus() {
    Core::AddGameInstaller(&Install);
}

}  // namespace Wrenfold::Brimstack::UI
