// The ramp texture of the running level's environment (sea, forest or desert), shown on a ramp's
// renderer; jump ramps and the final ramp share it.
#pragma once

#include "engine/fx/Material.h"
#include "engine/fx/Renderer.h"

namespace Wrenfold::Brimstack::Objects {

// Does nothing without a running level, a renderer or a texture for the level's environment.
void ShowLevelRampTexture(engine::Renderer* mesh, engine::Texture* sea, engine::Texture* forest,
                          engine::Texture* desert);

}  // namespace Wrenfold::Brimstack::Objects
