// A debris piece that removes itself despawnTime seconds after it appeared.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

class WoodImpactScript : public engine::Behaviour {
    BRIM_TYPE(WoodImpactScript)
  public:
    float despawnTime = 3;

    void OnStart() override;
    static void Describe(engine::Fields& f);

  private:
    engine::Routine Despawn();
};
