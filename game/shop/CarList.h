// The car catalogue: the cars the player can drive, the level from which each is offered, and the
// selected car (kept in the settings store).
#pragma once

#include "game/levels/SingletonScriptable.h"

#include <string>
#include <string_view>
#include <vector>

namespace Wrenfold::Brimstack::Shop {

struct CarListAssetPath : Wrenfold::Utilities::SingletonSO::IAssetPath {
    std::string Path() const override { return ""; }
};

class CarList : public Wrenfold::Utilities::SingletonSO::SingletonScriptable<CarList, CarListAssetPath> {
    BRIM_TYPE(CarList)
  public:
    static constexpr std::string_view kFullName = "Wrenfold::Brimstack::Shop::CarList";
    using AssetPath = CarListAssetPath;

    struct CarData {
        std::string carName;
        engine::Ref<engine::GameObject> carPrefab;  // a template carrying a PlayerController
        int introductionLevelIndex = 0;
        static void Describe(engine::FieldBuilder<CarData>& f);
    };

    std::vector<CarData> carDates;

    static void Describe(engine::Fields& f);

    // The stored selection; the first car's name when nothing is stored or the stored name is no car
    // of the list (reported once).
    std::string SelectedCar() const;
    void SetSelectedCar(const std::string& cName);
    const CarData& GetCarData(std::string_view cName) const;
    const CarData& GetSelectedCarData() const { return GetCarData(SelectedCar()); }
    engine::GameObject* GetCarPrefab(std::string_view cName) const {
        return GetCarData(cName).carPrefab.get();
    }
    engine::GameObject* GetSelectedCar() const { return GetSelectedCarData().carPrefab.get(); }
    const CarData& GetNextCarData(int currentLevelIndex) const;
    const CarData& GetBeforeCarData(int currentLevelIndex) const;
    // Null when no car is introduced at levelIndex.
    const CarData* GetLevelCarData(int levelIndex) const;

  private:
    static constexpr const char* SelectedCarKey = "SelectedCarKeyName";
    const CarData& First() const;
};

}  // namespace Wrenfold::Brimstack::Shop
