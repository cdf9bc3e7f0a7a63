// What road objects, checkpoints and the finale ask of an AI car: knock its driver out for a while, take it
// out of play at the finish, and tell police cars apart. The AI car's controller implements it; callers find
// it with GetComponentInParent<IAIController>() on the car's objects.
#pragma once

namespace Wrenfold::Brimstack::Manager {
class CheckPoint;
}

namespace Wrenfold::Brimstack {

class IAIController {
  public:
    virtual ~IAIController() = default;
    // The driver is switched off for `time` seconds, then back on (jump ramps).
    virtual void DisableDriverTemporarily(float time) = 0;
    // The car stops leaving marks and its driver is switched off for good (the final ramp).
    virtual void DisableTrails() = 0;
    virtual void DisableDriver() = 0;
    // Police cars take no part in the race ranking.
    virtual bool IsPolice() const = 0;
    // Race cars report the checkpoints they pass (the ranking reads their route distance).
    virtual bool IsRaceCar() const = 0;
    virtual void OnEnteringCheckPoint(Manager::CheckPoint* checkPoint) = 0;
};

}  // namespace Wrenfold::Brimstack
