// What an armed chaser asks of the gun it carries among its children: stay off for good once the
// chase is over. The gun's behaviour implements it; the chaser finds it with GetComponentInChildren.
#pragma once

namespace Wrenfold::Brimstack {

class IMachineGun {
  public:
    virtual ~IMachineGun() = default;
    // From now on activation triggers no longer wake the gun.
    virtual void SetNeverActive() = 0;
    virtual void DeActivate() = 0;
};

}  // namespace Wrenfold::Brimstack
