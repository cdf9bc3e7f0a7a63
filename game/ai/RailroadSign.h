// A level-crossing sign whose barrier arm swings down once, when activated (by its own trigger volume
// or an activation trigger).
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/core/IActivatable.h"

namespace engine {
class AudioSource;
}

namespace Wrenfold::Brimstack::Objects {

class RailroadSign : public engine::Behaviour, public Core::IActivatable {
    BRIM_TYPE(RailroadSign)
  public:
    static constexpr float SwingAngle = 80;

    engine::Ref<engine::GameObject> Blocker;
    float blockerTime = 1;
    bool playSound = true;
    bool moveX = false;
    bool activated = false;
    engine::Ref<engine::AudioSource> sound;

    void Activate(bool active) override;
    void OnStart() override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
