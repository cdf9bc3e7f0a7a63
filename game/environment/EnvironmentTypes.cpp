#include "game/environment/EnvironmentTypes.h"

#include "engine/core/Fields.h"
#include "game/environment/ExhaustConfettiData.h"
#include "game/environment/FinalRamp.h"
#include "game/environment/FinishParticle.h"
#include "game/environment/ScorePad.h"
#include "game/environment/ScorePadActivator.h"

namespace Wrenfold::Brimstack::Environment {

void RegisterEnvironmentTypes() {
    engine::TypeRegistry::Register<ExhaustConfettiData>();
    engine::TypeRegistry::Register<FinalRamp>();
    engine::TypeRegistry::Register<FinishParticle>();
    engine::TypeRegistry::Register<ScorePad>();
    engine::TypeRegistry::Register<ScorePadActivator>();
}

}  // namespace Wrenfold::Brimstack::Environment
