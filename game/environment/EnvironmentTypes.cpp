/*
 * Adds the finale's and the bonus cubes' types to the engine's type registry in one call, made
 * before any scene, template or asset that names them is loaded.
 */
#include "game/environment/EnvironmentTypes.h"

#include "engine/core/Fields.h"
#include "game/environment/CubeSlice.h"
#include "game/environment/CubeSliceManager.h"
#include "game/environment/CubeSlicer.h"
#include "game/environment/FinalRamp.h"
#include "game/environment/FinishParticle.h"
#include "game/environment/ScorePad.h"
#include "game/environment/ScorePadActivator.h"
#include "game/environment/UICubeSlicer.h"
#include "game/levels/ExhaustConfettiData.h"

namespace Wrenfold::Brimstack::Environment {

// A new component or asset type of this folder needs its own line here, or level data can't refer
// to it by name.
void RegisterEnvironmentTypes() {
    engine::TypeRegistry::Register<ExhaustConfettiData>();
    engine::TypeRegistry::Register<CubeSliceManager>();
    engine::TypeRegistry::Register<CubeSlicer>();
    engine::TypeRegistry::Register<CubeSlice>();
    engine::TypeRegistry::Register<UICubeSlicer>();
    engine::TypeRegistry::Register<FinalRamp>();
    engine::TypeRegistry::Register<FinishParticle>();
    engine::TypeRegistry::Register<ScorePad>();
    engine::TypeRegistry::Register<ScorePadActivator>();
}

}  // namespace Wrenfold::Brimstack::Environment
