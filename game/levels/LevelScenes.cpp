/*
 * Turns a catalogue index into a scene that can be loaded, by testing the scene file of one level
 * after another. Nothing here writes the stored index, so after a skip it still names the level
 * passed over.
 */
#include "game/levels/LevelScenes.h"

#include "engine/core/Engine.h"
#include "game/levels/LevelList.h"

#include <filesystem>

namespace Wrenfold::Brimstack::LevelSystem {

bool LevelSceneExists(const std::string& sceneName) {
    if (sceneName.empty())
        return false;
    auto file = engine::Resources::Resolve("scenes/" + sceneName);
    // With an error code the file test returns false on a file system error instead of throwing.
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

int FirstPlayableLevel(int index) {
    LevelList* list = LevelList::Instance();
    int count = list->LevelsCount();
    if (count <= 0)
        return -1;
    // Handles negative indices as well: with 5 levels, -1 gives (-1 + 5) % 5 = 4.
    int start = ((index % count) + count) % count;
    for (int step = 0; step < count; ++step) {
        int i = (start + step) % count;
        if (LevelSceneExists(list->GetLevelName(i)))
            return i;
        engine::Log::Warningf("Level '{}' has no scene yet; moving on to the next level",
                              list->GetLevelName(i));
    }
    return -1;
}

bool LoadLevelScene(int index) {
    int playable = FirstPlayableLevel(index);
    if (playable < 0) {
        engine::Log::Error("No level of the level list has a scene to load");
        return false;
    }
    return engine::SceneManager::LoadScene(LevelList::Instance()->GetLevelName(playable));
}

}  // namespace Wrenfold::Brimstack::LevelSystem
