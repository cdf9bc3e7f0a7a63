// Registration of the player car's component types.
#include "game/vehicle/PlayerTypes.h"

#include "engine/core/Fields.h"
#include "game/vehicle/PlayerController.h"

namespace Wrenfold::Brimstack {

void RegisterPlayerTypes() {
    engine::TypeRegistry::Register<PlayerController>();
}

}  // namespace Wrenfold::Brimstack
