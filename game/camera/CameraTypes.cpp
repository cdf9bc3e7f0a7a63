// Registers the chase camera with the type registry (CameraFollow, by its content name).
#include "game/camera/CameraTypes.h"

#include "engine/core/Fields.h"
#include "game/camera/CameraFollow.h"

void RegisterCameraTypes() {
    engine::TypeRegistry::Register<VehicleBehaviour::Utils::CameraFollow>();
}
