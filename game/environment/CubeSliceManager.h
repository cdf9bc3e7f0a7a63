// One group of bonus-cube rows. Cutting a cube cuts its column in every row; each newly cut column, in
// the order the player cuts them, plays the next note of the melody, takes the next palette colour and
// counts as a combo step.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

#include <vector>

namespace Wrenfold::Brimstack::Environment {

class CubeSlicer;

// One row of cubes, left to right.
struct CubeSliceModel {
    std::vector<engine::Ref<CubeSlicer>> cubeSlicers;
    static void Describe(engine::FieldBuilder<CubeSliceModel>& f);
};

class CubeSliceManager : public engine::Behaviour {
    BRIM_TYPE(CubeSliceManager)
  public:
    std::vector<CubeSliceModel> cubeSlicers;
    std::vector<engine::Color> colors;
    std::vector<int> playedSoundIds;

    void PlaySound(int soundId);
    void SliceOtherCube(int soundId);
    engine::Color GetColors(int id) const;

    void OnStart() override;
    static void Describe(engine::Fields& f);

  private:
    bool Played(int id) const;
};

}  // namespace Wrenfold::Brimstack::Environment
