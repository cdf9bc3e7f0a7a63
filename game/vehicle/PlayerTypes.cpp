// Registration of the player car's component types.
#include "game/vehicle/PlayerTypes.h"

#include "engine/core/Fields.h"
#include "game/vehicle/GuardRailAvoider.h"
#include "game/vehicle/PlayerController.h"
#include "game/vehicle/VibrationPoint.h"

namespace Wrenfold::Brimstack {

// Adds three component types to the engine's type registry, one of them from another namespace, so
// it must run before content naming any of them loads.
void RegisterPlayerTypes() {
    engine::TypeRegistry::Register<PlayerController>();
    engine::TypeRegistry::Register<VibrationPoint>();
    engine::TypeRegistry::Register<Project::Codes::Scripts::Player::GuardRailAvoider>();
}

}  // namespace Wrenfold::Brimstack
