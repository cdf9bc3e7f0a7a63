// Registration of the wheel-vehicle and car-sound component types.
#include "game/vehicle/VehicleTypes.h"

#include "engine/audio/Audio.h"
#include "engine/core/Types.h"
#include "game/vehicle/CarSoundManager.h"
#include "game/vehicle/Suspension.h"
#include "game/vehicle/TrailEmitter.h"
#include "game/vehicle/WheelVehicle.h"

namespace VehicleBehaviour {

// Covers only the three driving components. CarSoundManager is not among them, so a car template
// with sounds also needs RegisterCarSoundTypes.
void RegisterVehicleTypes() {
    engine::TypeRegistry::Register<WheelVehicle>();
    engine::TypeRegistry::Register<Suspension>();
    engine::TypeRegistry::Register<Trails::TrailEmitter>();
}

}  // namespace VehicleBehaviour

void RegisterCarSoundTypes() {
    // CarSoundManager refers to AudioSource and AudioClip, so the audio types are registered along
    // with it.
    engine::RegisterAudioTypes();
    engine::TypeRegistry::Register<VehicleBehaviour::CarSoundManager>();
}
