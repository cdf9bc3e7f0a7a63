// A traffic cone: knocked away from where the player car hits it, with a sound and a short vibration,
// and removed once it has fallen off the world. A knocked cone no longer meets the player's car (the
// layer matrix keeps KnockedLayer apart from it): left in its way, a wheel would stand on its top, or a
// car coming down on it would be kicked up.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Objects {

class Cone : public engine::Behaviour {
    BRIM_TYPE(Cone)
  public:
    static constexpr int YKillZone = -20;
    static constexpr int KnockedLayer = 22;
    float throwForce = 10;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnPhysicsStep() override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
