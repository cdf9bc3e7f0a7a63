/*
 * Turns a 1-based rank into an index, so rank 1 shows rankings[0], after checking its bounds.
 */
#include "game/ui/RaceRating.h"

void RaceRating::Init(int rank) {
    if (rank < 1 || rank > static_cast<int>(rankings.size())) {
        engine::Log::Warningf("The race result panel has no entry for rank {}", rank);
        return;
    }
    if (engine::GameObject* entry = rankings[static_cast<std::size_t>(rank - 1)].get())
        entry->SetActive(true);
}
