// The exhaust-confetti table: which particle template the cars' exhausts use in each level
// environment. An asset singleton, found under "ScriptableObjects" and cached for the process.
#pragma once

#include "game/levels/ConfettiData.h"
#include "game/levels/SingletonScriptable.h"

#include <string>
#include <string_view>
#include <vector>

namespace Wrenfold::Brimstack::Environment {

class ExhaustConfettiData;

struct ExhaustConfettiDataAssetPath : Wrenfold::Utilities::SingletonSO::IAssetPath {
    std::string Path() const override { return ""; }
};

class ExhaustConfettiData
    : public Wrenfold::Utilities::SingletonSO::SingletonScriptable<ExhaustConfettiData,
                                                                   ExhaustConfettiDataAssetPath> {
    BRIM_TYPE(ExhaustConfettiData)
  public:
    static constexpr std::string_view kFullName = "Wrenfold::Brimstack::Environment::ExhaustConfettiData";
    using AssetPath = ExhaustConfettiDataAssetPath;

    // One slot per level type until content fills them.
    std::vector<ConfettiData> particleSystem = std::vector<ConfettiData>(3);

    // The template of the first entry for `type`; null when there is none.
    engine::ParticleSystem* ParticleFor(::LevelType type) const;

    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::Environment
