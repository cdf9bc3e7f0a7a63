/*
 * Plays the lose sound and prints the coin balance when the screen starts, then lets the player
 * reload the active scene or move the shared level list on and load the level it points to.
 */
#include "game/ui/LoseMenu.h"

#include "engine/core/Fields.h"

#include "engine/services/Settings.h"
#include "engine/tween/Tween.h"
#include "game/levels/LevelList.h"
#include "game/levels/LevelScenes.h"
#include "game/shop/ResourceManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Texts.h"

namespace Wrenfold::Brimstack::UI {

using namespace engine;
using Utilities::ResourceManagers::ResourceKeys;

void LoseMenu::Describe(Fields& f) {
    f.Field("scoreText", &LoseMenu::scoreText).Field("retryButton", &LoseMenu::retryButton);
}

void LoseMenu::OnStart() {
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("lose", 0);
    SetText(
        scoreText,
        fmt::format("{0}", Utilities::ResourceManagers::ResourceManager::GetResource(ResourceKeys::Coin)));
    // The lambda uses this, so the delayed call is bound to the menu, which may be gone before the
    // second is over.
    tween::DelayedCall(1.0f, [this] { SetShown(retryButton.get(), true); }).BindTo(this);
}

void LoseMenu::Retry() {
    Scene& scene = SceneManager::GetActiveScene();
    // A scene outside the build list (started by name) is reloaded by its name.
    if (scene.buildIndex() >= 0)
        SceneManager::LoadScene(scene.buildIndex());
    else
        SceneManager::LoadScene(scene.name());
}

void LoseMenu::SkipLevel() {
    LevelSystem::LevelList* list = LevelSystem::LevelList::Instance();
    // The index has to be raised before Index() is read below, or the lost level would load again.
    list->IncreaseLevelIndex();
    LevelSystem::LoadLevelScene(list->Index());
}

}  // namespace Wrenfold::Brimstack::UI
