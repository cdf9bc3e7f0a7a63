/*
 * Gathers the registration of five AI behaviour classes in one function, so this code adds them to
 * the engine's type registry only once RegisterAITypes has been called.
 */
#include "game/ai/AITypes.h"

#include "engine/core/Fields.h"
#include "game/ai/AIController.h"
#include "game/ai/CarDriver.h"
#include "game/ai/CarDriverAI.h"
#include "game/ai/DisableOnTrigger.h"
#include "game/ai/RankCalculator.h"

namespace Wrenfold::Brimstack {

void RegisterAITypes() {
    engine::TypeRegistry::Register<CarDriver>();
    engine::TypeRegistry::Register<CarDriverAI>();
    engine::TypeRegistry::Register<AIController>();
    engine::TypeRegistry::Register<DisableOnTrigger>();
    engine::TypeRegistry::Register<RankCalculator>();
}

}  // namespace Wrenfold::Brimstack
