/*
 * Lists the table's fields for the engine and finds a level environment's particle template by
 * searching the entries in order.
 */
#include "game/levels/ExhaustConfettiData.h"

namespace Wrenfold::Brimstack::Environment {

void ConfettiData::Describe(engine::FieldBuilder<ConfettiData>& f) {
    f.Field("LevelType", &ConfettiData::LevelType).Field("Particle", &ConfettiData::Particle);
}

void ExhaustConfettiData::Describe(engine::Fields& f) {
    f.Field("particleSystem", &ExhaustConfettiData::particleSystem);
}

engine::ParticleSystem* ExhaustConfettiData::ParticleFor(::LevelType type) const {
    // The first match decides: if its Particle is unset the result is null, even when a later
    // entry has one.
    for (const ConfettiData& entry : particleSystem) {
        if (entry.LevelType == type)
            return entry.Particle.get();
    }
    return nullptr;
}

}  // namespace Wrenfold::Brimstack::Environment
