// Registers the chase camera with the type registry (CameraFollow and the respawn cut, by their content
// names).
#include "game/camera/CameraTypes.h"

#include "engine/core/Fields.h"
#include "game/camera/CameraFollow.h"
#include "game/camera/RespawnCut.h"

void RegisterCameraTypes() {
    engine::TypeRegistry::Register<VehicleBehaviour::Utils::CameraFollow>();
    engine::TypeRegistry::Register<VehicleBehaviour::Utils::RespawnCut>();
}
