// The low-level driver of an AI car as boost pads see it: a one-off boost of its speed. The AI car's
// driver implements it; boost pads find it with GetComponentInParent<ICarDriver>().
#pragma once

class ICarDriver {
  public:
    virtual ~ICarDriver() = default;
    virtual void Boost(float amount) = 0;
};
