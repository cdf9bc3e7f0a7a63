// A cube half: once the player car touches it, it moves to layer 22, which no longer meets the car.
// A half the car has left well behind is put away (switched off), so that the halves of a bonus
// level's many cut cubes do not keep tumbling in the physics step out of sight.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack::Environment {

class CubeSlice : public engine::Behaviour {
    BRIM_TYPE(CubeSlice)
  public:
    static constexpr int PassedLayer = 22;
    // How far behind the car (along its heading) a half is put away: out of the chase camera's view.
    static constexpr float PutAwayBehind = 25.0f;

    void OnEnable() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    static void Describe(engine::Fields&) {}

  private:
    engine::Routine PutAwayOnceBehind();
};

}  // namespace Wrenfold::Brimstack::Environment
