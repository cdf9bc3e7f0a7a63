// One score pad of the finale row: the player car's first touch raises the level's coin score to the
// pad's value (if lower), stops the exhaust confetti and the boost effect, and a tenth of a second
// later asks the level manager to stop the car.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace Wrenfold::Brimstack {
class PlayerController;
}

namespace Wrenfold::Brimstack::Environment {

class ScorePad : public engine::Behaviour {
    BRIM_TYPE(ScorePad)
  public:
    // The highest score a pad may award: far above any finale's, and low enough that the bonus tripling
    // and the win menu's multiplier stay within an int. The content checker refuses pads beyond it.
    static constexpr int MaxScore = 100000;

    // The score this pad awards (read within 0 .. MaxScore).
    int score = 0;
    // The car that last entered.
    engine::Ref<PlayerController> playerController;
    // Set by the first entry; cleared whenever any collider leaves.
    bool carEntered = false;

    void MultiplyScore();
    void StopCar();
    // For scene bindings.
    void DeactivateExhaustConfetti();
    void TurnOffSmoke();

    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Environment
