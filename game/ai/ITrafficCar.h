// What the crossroad's stop triggers ask of a cross-traffic car: whether it is a race car (ignored),
// its squeal and tire smoke, and stopping for good. The AI car's controller implements it; a stop
// trigger looks for it on the object whose collider crossed the trigger.
#pragma once

namespace Wrenfold::Brimstack {

class ITrafficCar {
  public:
    virtual ~ITrafficCar() = default;
    virtual bool IsRaceCar() const = 0;
    // Tire smoke and, unless a race car, the squeal.
    virtual void activeSmoke() = 0;
    // The follower stops steering and the driver brakes the car to rest.
    virtual void StopCar() = 0;
    // The smoke stops a second later.
    virtual void deactiveSmokeOnDelay() = 0;
};

}  // namespace Wrenfold::Brimstack
