// A prop that snaps back to where it started once it has been knocked distanceToReset or more away
// (its rotation and velocity are left as they are).
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class ResetPosition : public engine::Behaviour {
    BRIM_TYPE(ResetPosition)
  public:
    float distanceToReset = 5;
    engine::Vec3 startPosition{0.0f};

    void OnStart() override { startPosition = transform()->position(); }
    void OnFrame() override;
    static void Describe(engine::Fields& f);

    // Times it was put back (read by the run summary).
    int Resets() const { return resets_; }

  private:
    int resets_ = 0;
};
