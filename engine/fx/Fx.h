// The effects module in one include: particles, animators, materials, renderers, cameras, fog and
// post-processing.
#pragma once

#include "engine/fx/Animator.h"
#include "engine/fx/Camera.h"
#include "engine/fx/Light.h"
#include "engine/fx/Material.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/PostProcessVolume.h"
#include "engine/fx/RenderSettings.h"
#include "engine/fx/Renderer.h"

namespace engine {

class Runtime;

// Installs the runtime's effects module (FxModule.h), which advances animators, particle systems and
// trails after each frame; calling it again is harmless. Those components, and the render settings,
// in a runtime without it are a ModuleError.
void InstallFx(Runtime& rt);
// Registers the fx component and asset types by name.
void RegisterFxTypes();

}  // namespace engine
