// The one sound call the wheel vehicle's skid marks make: the tyre squeal on or off. The car's sound
// component implements it; emitters find it on their vehicle and stay silent when there is none.
#pragma once

namespace VehicleBehaviour {

class DriftSoundSink {
  public:
    virtual ~DriftSoundSink() = default;
    virtual void EnabledDriftSound(bool enabled) = 0;
};

}  // namespace VehicleBehaviour
