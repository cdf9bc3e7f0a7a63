// A rotor or beacon that turns by a fixed number of degrees about its own axes every frame.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class Helicopter : public engine::Behaviour {
    BRIM_TYPE(Helicopter)
  public:
    engine::Vec3 euler{0.0f};

    void OnFrame() override {
        // The turn as a quaternion, worked out again only when the angles change.
        if (!turnKnown_ || euler != turnEuler_) {
            turnKnown_ = true;
            turnEuler_ = euler;
            turn_ = engine::math::Euler(euler);
        }
        engine::Transform* t = transform();
        t->SetLocalRotation(t->localRotation() * turn_);
    }
    static void Describe(engine::Fields& f) { f.Field("euler", &Helicopter::euler); }

  private:
    bool turnKnown_ = false;
    engine::Vec3 turnEuler_{0.0f};
    engine::Quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};
