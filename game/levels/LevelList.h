// The level catalogue: the game's levels in play order and the player's position in it (stored in
// the settings store, so it survives restarts).
#pragma once

#include "engine/core/Fields.h"
#include "game/core/LevelType.h"
#include "game/levels/SingletonScriptable.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Wrenfold::Brimstack::LevelSystem {

class LevelList;

struct LevelListAssetPath : Wrenfold::Utilities::SingletonSO::IAssetPath {
    std::string Path() const override { return ""; }
};

// Lookups go in two steps: a stored position or a name becomes an index, and GetLevelData turns
// the index into an entry. The getters without an argument start from Index().
class LevelList
    : public Wrenfold::Utilities::SingletonSO::SingletonScriptable<LevelList, LevelListAssetPath> {
    BRIM_TYPE(LevelList)
  public:
    static constexpr std::string_view kFullName = "Wrenfold::Brimstack::LevelSystem::LevelList";
    using AssetPath = LevelListAssetPath;

    // The flags steer the finale: policeLevel selects the plane and hides the score pads,
    // bonusLevel keeps ScorePadActivator from switching the pads on, and racingLevel makes it
    // count arrivals and rank the player.
    struct LevelData {
        std::string levelName;
        bool bonusLevel = false;
        bool policeLevel = false;
        bool racingLevel = false;
        bool ignoreCar = false;
        ::LevelType levelType = ::LevelType::Sea;

        // Needed explicitly, because declaring the constructor below suppresses the implicit
        // default one.
        LevelData() = default;
        LevelData(std::string name, bool bonus, bool police, bool racing, bool ignore, ::LevelType type)
            : levelName(std::move(name)),
              bonusLevel(bonus),
              policeLevel(police),
              racingLevel(racing),
              ignoreCar(ignore),
              levelType(type) {}
        static void Describe(engine::FieldBuilder<LevelData>& f);
    };

    std::vector<LevelData> levels;

    static void Describe(engine::Fields& f);

    int Index() const;
    int LevelsCount() const { return static_cast<int>(levels.size()); }
    int GetLevelIndex(std::string_view level) const;
    const LevelData& GetLevelData(int index) const;
    const LevelData& GetCurrentLevelData() const { return GetLevelData(Index()); }
    // Finds the entry by the given name; the player's stored position plays no part here.
    const LevelData& GetCurrentLevelData(std::string_view levelName) const {
        return GetLevelData(GetLevelIndex(levelName));
    }
    // The reference points into the entry, so it must not be kept longer than that entry lives.
    const std::string& GetLevelName(int index) const { return GetLevelData(index).levelName; }
    const std::string& GetCurrentLevelName() const { return GetLevelName(Index()); }
    // Counts from one for display: index 0 is level 1. Do not pass the result back as an index.
    int GetCurrentLevelNumber() const { return Index() + 1; }
    int SetIndex(int index);
    int IncreaseLevelIndex();
    int FindFirstBonusLevelIndex(int from) const;
    int FindFirstPoliceLevelIndex(int from) const;

  private:
    // Renaming this key would leave positions already saved under it unread.
    static constexpr const char* IndexKey = "LevelListIndex";
    void SetIndexStored(int index);
    // Takes the index by reference, so a correction lands in the caller's own variable.
    void IndexCorrection(int& index) const;
};

}  // namespace Wrenfold::Brimstack::LevelSystem
