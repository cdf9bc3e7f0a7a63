// The finishing-position panel of a race: one object per position, of which Init shows the player's.
// Result screens that want to show a finishing position use it.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <vector>

class RaceRating : public engine::Behaviour {
    BRIM_TYPE(RaceRating)
  public:
    // One entry per finishing position, first place first.
    std::vector<engine::Ref<engine::GameObject>> rankings;

    // Shows the entry of `rank` (1-based); a rank the panel has no entry for shows nothing.
    void Init(int rank);
    static void Describe(engine::Fields& f) { f.Field("rankings", &RaceRating::rankings); }
};
