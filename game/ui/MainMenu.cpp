/*
 * Fills the start screen once and then waits for play to begin. OnStart writes the figures and has
 * InitializeLevelProgress and InitializeKeys set up the track and the keys. OnFrame then watches
 * the level manager's state and, once it is Playing, starts the HUD and closes this menu.
 */
#include "game/ui/MainMenu.h"

#include "engine/core/Fields.h"

#include "engine/services/Settings.h"
#include "game/levels/LevelList.h"
#include "game/manager/LevelManager.h"
#include "game/shop/ResourceManager.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Texts.h"

#include <algorithm>

namespace Wrenfold::Brimstack::UI {

using namespace engine;
using Manager::LevelManager;
using Utilities::ResourceManagers::ResourceKeys;

void MainMenu::Describe(Fields& f) {
    f.Field("coinText", &MainMenu::coinText)
        .Field("bestScoreText", &MainMenu::bestScoreText)
        .Field("settingMenuPrefab", &MainMenu::settingMenuPrefab)
        .Field("keyImages", &MainMenu::keyImages)
        .Field("levelBorders", &MainMenu::levelBorders)
        .Field("levelNumbers", &MainMenu::levelNumbers)
        .Field("midLevelBars", &MainMenu::midLevelBars)
        .Field("completedLevelSprite", &MainMenu::completedLevelSprite);
}

void MainMenu::OnStart() {
    SetText(
        coinText,
        fmt::format("{0}", Utilities::ResourceManagers::ResourceManager::GetResource(ResourceKeys::Coin)));
    // Not a stored or achieved score: a figure drawn anew for each start screen.
    SetText(bestScoreText, fmt::format(": {0}", Random::Range(1000, 40000)));
    InitializeLevelProgress();
    InitializeKeys();
}

// Slot s stands for level index p - 4 + s and shows that index plus one. With the police level at
// p = 4 and the current level c = 2, the slots read 1 to 5; slots 0 to 2 get the completed border
// and only bars 0 and 1 are coloured, since the current level is not yet passed.
void MainMenu::InitializeLevelProgress() {
    LevelSystem::LevelList* list = LevelSystem::LevelList::Instance();
    int c = list->Index();
    int p = list->FindFirstPoliceLevelIndex(c);
    for (int s = 0; s < 5; ++s) {
        auto slot = static_cast<std::size_t>(s);
        // Each list is checked by itself, so one with fewer than five entries loses only its own
        // parts.
        if (slot < levelNumbers.size())
            SetText(levelNumbers[slot], fmt::format("{0}", p - 3 + s));
        int level = p - 4 + s;
        if (level > c)
            continue;
        if (slot < levelBorders.size()) {
            if (Image* border = levelBorders[slot].get())
                border->SetSprite(completedLevelSprite);
        }
        if (level < c && slot < midLevelBars.size()) {
            if (Image* bar = midLevelBars[slot].get())
                bar->SetColor(Color(1.0f, 0.84f, 0.29f, 1.0f));
        }
    }
}

void MainMenu::InitializeKeys() {
    // At most three keys count. With 2 held, images 0 and 1 are on and the rest are off.
    int shown = std::min(Utilities::ResourceManagers::ResourceManager::GetResource(ResourceKeys::Key), 3);
    for (std::size_t i = 0; i < keyImages.size(); ++i) {
        if (Image* key = keyImages[i].get())
            key->gameObject()->SetActive(static_cast<int>(i) < shown);
    }
    // The keys sit on a panel of their own over the car: with no key it would be an empty box.
    if (!keyImages.empty() && keyImages[0].get()) {
        if (Transform* panel = keyImages[0]->transform()->parent())
            panel->gameObject()->SetActive(shown > 0);
    }
}

void MainMenu::ShowSettings() {
    if (GameObject* t = settingMenuPrefab.get())
        Instantiate(*t);
}

void MainMenu::OnFrame() {
    LevelManager* lm = LevelManager::Instance();
    if (!lm || lm->currentState != LevelManager::State::Playing)
        return;
    // A missing HUD does not keep the menu open; it closes either way.
    if (InGameMenu* hud = InGameMenu::Instance())
        hud->ShowAndStart();
    DestroyMenu();
}

}  // namespace Wrenfold::Brimstack::UI
