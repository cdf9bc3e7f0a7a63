/*
 * Finds cars by name or introduction level with linear scans of carDates, where the earlier of two
 * equal entries wins. Lookups that return a reference fall back on First(), so the list's front
 * entry doubles as the default car; GetLevelCarData answers null instead. The selected name is
 * checked against the list when read, not when stored. Returned references and pointers lead into
 * carDates, so changing that vector can invalidate them.
 */
#include "game/shop/CarList.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/services/Settings.h"

#include <climits>

namespace Wrenfold::Brimstack::Shop {

void CarList::CarData::Describe(engine::FieldBuilder<CarData>& f) {
    f.Field("carName", &CarData::carName)
        .Field("carPrefab", &CarData::carPrefab)
        .Field("introductionLevelIndex", &CarData::introductionLevelIndex);
}

void CarList::Describe(engine::Fields& f) {
    f.Field("carDates", &CarList::carDates);
}

const CarList::CarData& CarList::First() const {
    // An empty catalogue is a content fault: report it and answer with an empty entry, not a crash.
    if (carDates.empty()) {
        // Static, because the returned reference must outlive this call.
        static const CarData kNone;
        engine::Log::Error("The car list is empty");
        return kNone;
    }
    return carDates.front();
}

std::string CarList::SelectedCar() const {
    if (!engine::Settings::HasKey(SelectedCarKey))
        return First().carName;
    std::string stored = engine::Settings::GetString(SelectedCarKey, "");
    for (const auto& c : carDates) {
        if (c.carName == stored)
            return stored;
    }
    // A car no longer in the list (or a damaged value): the first car is driven, so it is the selection.
    const std::string& first = First().carName;
    engine::Settings::WarnOnce(SelectedCarKey,
                               fmt::format("Stored \"{}\" names no car of the car list (\"{}\"): "
                                           "using the first car, \"{}\"",
                                           SelectedCarKey, stored, first));
    return first;
}

void CarList::SetSelectedCar(const std::string& cName) {
    engine::Settings::SetString(SelectedCarKey, cName);
}

const CarList::CarData& CarList::GetCarData(std::string_view cName) const {
    for (const auto& c : carDates) {
        if (c.carName == cName)
            return c;
    }
    return First();
}

// Picks the lowest introduction level at or above currentLevelIndex. With levels 0, 5 and 10,
// index 5 gives the car of 5 and index 6 that of 10; index 11 matches none and gives the first
// car.
const CarList::CarData& CarList::GetNextCarData(int currentLevelIndex) const {
    const CarData* best = &First();
    int bestIndex = INT_MAX;
    for (const auto& c : carDates) {
        if (c.introductionLevelIndex < bestIndex && c.introductionLevelIndex >= currentLevelIndex) {
            best = &c;
            bestIndex = c.introductionLevelIndex;
        }
    }
    return *best;
}

// Picks the highest introduction level strictly below currentLevelIndex: with levels 0, 5 and 10,
// index 10 gives the car of 5. The comparison starts from the first entry's level, so only a car
// introduced later than that one replaces it.
const CarList::CarData& CarList::GetBeforeCarData(int currentLevelIndex) const {
    const CarData* best = &First();
    for (const auto& c : carDates) {
        if (c.introductionLevelIndex < currentLevelIndex &&
            c.introductionLevelIndex > best->introductionLevelIndex) {
            best = &c;
        }
    }
    return *best;
}

const CarList::CarData* CarList::GetLevelCarData(int levelIndex) const {
    for (const auto& c : carDates) {
        if (c.introductionLevelIndex == levelIndex)
            return &c;
    }
    return nullptr;
}

}  // namespace Wrenfold::Brimstack::Shop
