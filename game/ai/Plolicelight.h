// A police light bar: red and blue alternate every second for the object's lifetime, blue first.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class Plolicelight : public engine::Behaviour {
    BRIM_TYPE(Plolicelight)
  public:
    engine::Ref<engine::GameObject> redLight;
    engine::Ref<engine::GameObject> blueLight;
    bool isBlue = false;

    void OnStart() override { StartRoutine(Blink()); }
    static void Describe(engine::Fields& f) {
        f.Field("redLight", &Plolicelight::redLight).Field("blueLight", &Plolicelight::blueLight);
    }

  private:
    engine::Routine Blink();
};
