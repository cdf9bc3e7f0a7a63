// A rotor or beacon that turns by a fixed number of degrees about its own axes every frame.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class Helicopter : public engine::Behaviour {
    BRIM_TYPE(Helicopter)
  public:
    engine::Vec3 euler{0.0f};

    void OnFrame() override { transform()->Rotate(euler, engine::Space::Self); }
    static void Describe(engine::Fields& f) { f.Field("euler", &Helicopter::euler); }
};
