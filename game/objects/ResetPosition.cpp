/*
 * Each frame compares the straight-line distance from the start, height included, with the limit;
 * at 5, a prop 4.9 away stays.
 */
#include "game/objects/ResetPosition.h"

void ResetPosition::Describe(engine::Fields& f) {
    f.Field("distanceToReset", &ResetPosition::distanceToReset);
}

void ResetPosition::OnFrame() {
    if (glm::distance(transform()->position(), startPosition) >= distanceToReset) {
        transform()->SetPosition(startPosition);
        ++resets_;
    }
}
