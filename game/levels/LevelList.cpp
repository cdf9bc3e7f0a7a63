/*
 * Keeps the player's place in the catalogue and finds levels by name, by index and by kind. The
 * place lives only in the settings store: Index reads it on each call, and SetIndex and
 * IncreaseLevelIndex wrap a value into the list before storing it. Index does not correct what it
 * reads, so a stored value beyond the list has to go through SetIndex before it is used for a
 * lookup.
 */
#include "game/levels/LevelList.h"

#include "engine/core/Fields.h"
#include "engine/services/Settings.h"

namespace Wrenfold::Brimstack::LevelSystem {

void LevelList::LevelData::Describe(engine::FieldBuilder<LevelData>& f) {
    f.Field("levelName", &LevelData::levelName)
        .Field("bonusLevel", &LevelData::bonusLevel)
        .Field("policeLevel", &LevelData::policeLevel)
        .Field("racingLevel", &LevelData::racingLevel)
        .Field("ignoreCar", &LevelData::ignoreCar)
        .Field("levelType", &LevelData::levelType);
}

void LevelList::Describe(engine::Fields& f) {
    f.Field("levels", &LevelList::levels);
}

int LevelList::Index() const {
    return engine::Settings::GetInt(IndexKey, 0);
}

void LevelList::SetIndexStored(int index) {
    engine::Settings::SetInt(IndexKey, index);
}

// Names must match exactly, case included; of two entries with the same name the first wins.
int LevelList::GetLevelIndex(std::string_view level) const {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].levelName == level)
            return static_cast<int>(i);
    }
    return -1;
}

const LevelList::LevelData& LevelList::GetLevelData(int index) const {
    // Callers pass indices inside the list; an index outside it is a content or caller fault, which
    // gets a logged error and an empty entry instead of a crash.
    if (index < 0 || index >= LevelsCount()) {
        // Static, so the returned reference stays valid after the call.
        static const LevelData kNone;
        engine::Log::Errorf("Level index {} is outside the level list ({} levels)", index, LevelsCount());
        return kNone;
    }
    return levels[static_cast<std::size_t>(index)];
}

void LevelList::IndexCorrection(int& index) const {
    // With no levels the modulo below would divide by zero, so the index is left as it is.
    if (levels.empty())
        return;
    int n = LevelsCount();
    // With 5 levels, 7 becomes 2, while -1 stays -1 here and becomes 4 below.
    index %= n;
    if (index < 0)
        index += n;  // a negative stored index wraps into the list too
}

int LevelList::SetIndex(int index) {
    IndexCorrection(index);
    SetIndexStored(index);
    return index;
}

int LevelList::IncreaseLevelIndex() {
    int i = Index() + 1;
    IndexCorrection(i);
    SetIndexStored(i);
    return i;
}

int LevelList::FindFirstBonusLevelIndex(int from) const {
    for (int i = std::max(from, 0); i < LevelsCount(); ++i) {
        if (levels[static_cast<std::size_t>(i)].bonusLevel)
            return i;
    }
    return -1;
}

int LevelList::FindFirstPoliceLevelIndex(int from) const {
    for (int i = std::max(from, 0); i < LevelsCount(); ++i) {
        if (levels[static_cast<std::size_t>(i)].policeLevel)
            return i;
    }
    // None found gives the list's size, not -1 as in the bonus search; neither search wraps round.
    return LevelsCount();
}

}  // namespace Wrenfold::Brimstack::LevelSystem
