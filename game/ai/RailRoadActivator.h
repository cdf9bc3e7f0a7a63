// The trigger volume of a level-crossing sign: the player entering it lowers the sign's barrier arm.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Objects {

class RailRoadActivator : public engine::Behaviour {
    BRIM_TYPE(RailRoadActivator)
  public:
    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields&) {}
};

}  // namespace Wrenfold::Brimstack::Objects
