// Registers the chase camera and the car sounds with the type registry (CameraFollow and
// CarSoundManager, by their content names).
#include "game/camera/CameraTypes.h"

#include "engine/core/Fields.h"
#include "game/camera/CameraFollow.h"
#include "game/sound/CarSoundManager.h"

void RegisterCameraSoundTypes() {
    engine::TypeRegistry::Register<VehicleBehaviour::Utils::CameraFollow>();
    engine::TypeRegistry::Register<VehicleBehaviour::CarSoundManager>();
}
