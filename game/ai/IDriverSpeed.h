// The speed controls of an AI car's driver that scripted set pieces use: its top speed, and bringing the
// car to rest over a number of seconds. The AI car's driver implements it.
#pragma once

class IDriverSpeed {
  public:
    virtual ~IDriverSpeed() = default;
    virtual void SetSpeedMax(float metresPerSecond) = 0;
    virtual void StopCompletely(float duration) = 0;
};
