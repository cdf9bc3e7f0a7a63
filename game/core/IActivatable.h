// Set pieces that an activation trigger switches on (or off) when the player gets close: AI cars,
// trucks, trains, crossings, gunmen and the like implement it.
#pragma once

namespace Wrenfold::Brimstack::Core {

class IActivatable {
  public:
    virtual ~IActivatable() = default;
    virtual void Activate(bool active) = 0;
};

}  // namespace Wrenfold::Brimstack::Core
