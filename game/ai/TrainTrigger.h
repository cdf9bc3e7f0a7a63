// The trigger volume that shows the rails and starts the scene's train each time the player enters it.
#pragma once

#include "game/ai/MovingTrain.h"

namespace Wrenfold::Brimstack::Objects {

class TrainTrigger : public engine::Behaviour {
    BRIM_TYPE(TrainTrigger)
  public:
    engine::Ref<MovingTrain> train;
    engine::Ref<engine::GameObject> rail;

    void OnTriggerEnter(engine::Collider& other) override;
    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Objects
