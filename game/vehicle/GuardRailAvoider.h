// A trigger volume on the player car that keeps the drift switched off while it overlaps guard rails
// (objects on layer 8), and for a quarter second after.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Project::Codes::Scripts::Player {

class GuardRailAvoider : public engine::Behaviour {
    BRIM_TYPE(GuardRailAvoider)
  public:
    static constexpr int GuardRailLayer = 8;

    engine::Ref<Wrenfold::Brimstack::PlayerController> playerController;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    static void Describe(engine::Fields& f);

    // Guard rails met so far (read by the run summary).
    int Contacts() const { return contacts_; }

  private:
    int contacts_ = 0;
};

}  // namespace Project::Codes::Scripts::Player
