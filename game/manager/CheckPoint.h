// A checkpoint volume on the road: gives the level manager its respawn points and its measure of
// route progress, and tells AI race cars how far they have come. It reports the player car once per
// level and AI race cars every time.
#pragma once

#include "engine/core/Engine.h"

namespace Wrenfold::Brimstack::Manager {

class CheckPoint : public engine::Behaviour {
    BRIM_TYPE(CheckPoint)
  public:
    // Position in the level manager's checkpoint list; assigned before the first frame.
    int index = 0;

    bool HasBeenPassed() const { return _isTrigger; }
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    bool _isTrigger = false;
};

}  // namespace Wrenfold::Brimstack::Manager
