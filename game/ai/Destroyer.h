// A trigger volume at the end of the rails that removes the train when anything enters it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class Destroyer : public engine::Behaviour {
    BRIM_TYPE(Destroyer)
  public:
    engine::Ref<engine::GameObject> Train;

    void OnTriggerEnter(engine::Collider&) override {
        if (engine::GameObject* t = Train.get())
            engine::Destroy(t);
    }
    static void Describe(engine::Fields& f) { f.Field("Train", &Destroyer::Train); }
};
