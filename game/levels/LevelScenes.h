// Loading a level of the catalogue by its scene. The catalogue may list levels whose scenes are not
// built yet: loading one of those moves on to the next level of the catalogue that has a scene (with a
// warning naming each level passed over), so the game goes on instead of stopping on a missing scene.
#pragma once

#include <string>

namespace Wrenfold::Brimstack::LevelSystem {

// True when the scene of that name exists in the content.
bool LevelSceneExists(const std::string& sceneName);
// The first catalogue index at or after `index` (wrapping) whose scene exists; -1 when none has one.
int FirstPlayableLevel(int index);
// Loads the scene of FirstPlayableLevel(index); false when no level of the catalogue has a scene.
bool LoadLevelScene(int index);

}  // namespace Wrenfold::Brimstack::LevelSystem
