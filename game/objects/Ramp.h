// A jump ramp: keeps the player car at least at its entry speed while on the ramp, arms the car's
// landing check half a second after entry, knocks AI race cars' drivers out for a while, and shows the
// ramp texture of the level's environment.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/fx/Material.h"
#include "engine/fx/Renderer.h"

#include <array>
#include <cstddef>

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::Objects {

class Ramp : public engine::Behaviour {
    BRIM_TYPE(Ramp)
  public:
    // The player car's Speed when it entered.
    float enterSpeed = 0;
    bool deactiveAI = true;
    // Seconds an AI race car's driver stays knocked out.
    float time = 2;
    engine::Ref<engine::MeshRenderer> rampMesh;
    engine::Ref<engine::Texture> seaRampTexture;
    engine::Ref<engine::Texture> desertRampTexture;
    engine::Ref<engine::Texture> forestRampTexture;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

  private:
    void KnockOut(engine::GameObject* rival);
    // What the delayed calls act on, kept here so each call carries only a pointer and an index (no
    // heap for the call): the player car to arm, the rivals waiting to be knocked out.
    engine::Ref<PlayerController> armed_;
    static constexpr std::size_t kRivalSlots = 16;
    std::array<engine::Ref<engine::GameObject>, kRivalSlots> rivals_;
    std::array<bool, kRivalSlots> rivalWaiting_{};
};

}  // namespace Wrenfold::Brimstack::Objects
