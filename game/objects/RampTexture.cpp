/*
 * Picks one of the three textures by the level's type and sets it as the main texture of the
 * renderer's material.
 */
#include "game/objects/RampTexture.h"

#include "game/manager/LevelManager.h"

namespace Wrenfold::Brimstack::Objects {

void ShowLevelRampTexture(engine::Renderer* mesh, engine::Texture* sea, engine::Texture* forest,
                          engine::Texture* desert) {
    Manager::LevelManager* lm = Manager::LevelManager::Instance();
    if (!mesh || !lm)
        return;
    // Stays null for another level type or when the chosen texture is missing; the material is
    // then not touched and the ramp keeps its look.
    engine::Texture* texture = nullptr;
    switch (lm->LevelData().levelType) {
        case ::LevelType::Sea:
            texture = sea;
            break;
        case ::LevelType::Forest:
            texture = forest;
            break;
        case ::LevelType::Desert:
            texture = desert;
            break;
    }
    if (engine::Material* m = texture ? mesh->material() : nullptr)
        m->SetMainTexture(texture);
}

}  // namespace Wrenfold::Brimstack::Objects
