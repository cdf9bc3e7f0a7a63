// One entry of the exhaust-confetti table: the particle template the cars' exhausts use in one level
// environment.
#pragma once

#include "engine/core/Fields.h"
#include "engine/fx/ParticleSystem.h"
#include "game/levels/LevelList.h"

namespace Wrenfold::Brimstack::Environment {

struct ConfettiData {
    ::LevelType LevelType = ::LevelType::Sea;
    engine::Ref<engine::ParticleSystem> Particle;
    static void Describe(engine::FieldBuilder<ConfettiData>& f);
};

}  // namespace Wrenfold::Brimstack::Environment
