// Registration of the wheel-vehicle component types, so car templates can name them.
#pragma once

namespace VehicleBehaviour {

// Registers WheelVehicle, Suspension and TrailEmitter by name (idempotent).
void RegisterVehicleTypes();

}  // namespace VehicleBehaviour

// Registers CarSoundManager (and the audio module's types). Idempotent.
void RegisterCarSoundTypes();
