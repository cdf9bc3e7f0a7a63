/*
 * Keeps the cut order of a group's columns and derives notes and colours from it. OnStart numbers
 * the cubes by column, and a cube that is hit then calls PlaySound, which cuts that column in
 * every row and records it once in playedSoundIds. The length of that list picks both the next
 * note and the colour that GetColors hands back to the cubes.
 */
#include "game/environment/CubeSliceManager.h"

#include "game/environment/CubeSlicer.h"
#include "game/manager/LevelManager.h"
#include "game/sound/SoundManager.h"

#include <algorithm>

namespace Wrenfold::Brimstack::Environment {

void CubeSliceModel::Describe(engine::FieldBuilder<CubeSliceModel>& f) {
    f.Field("cubeSlicers", &CubeSliceModel::cubeSlicers);
}

void CubeSliceManager::Describe(engine::Fields& f) {
    f.Field("cubeSlicers", &CubeSliceManager::cubeSlicers).Field("colors", &CubeSliceManager::colors);
}

void CubeSliceManager::OnStart() {
    std::size_t columns = 0;
    for (const CubeSliceModel& row : cubeSlicers) {
        columns = std::max(columns, row.cubeSlicers.size());
        for (std::size_t j = 0; j < row.cubeSlicers.size(); ++j) {
            if (CubeSlicer* cube = row.cubeSlicers[j].get()) {
                // The column index replaces whatever soundId the level data held, so cubes at the
                // same place in different rows share one id.
                cube->soundId = static_cast<int>(j);
                cube->color = j < colors.size() ? colors[j] : engine::Color::White();
                cube->PrepareSlice();
            }
        }
    }
    playedSoundIds.reserve(columns);  // each column's note is played once
}

bool CubeSliceManager::Played(int id) const {
    return std::find(playedSoundIds.begin(), playedSoundIds.end(), id) != playedSoundIds.end();
}

engine::Color CubeSliceManager::GetColors(int id) const {
    const std::size_t played = playedSoundIds.size();
    // Gives one entry before and after the column is recorded: with two columns played, a third
    // gets 2 while it is being cut, and 3 - 1 = 2 once it is in the list.
    const std::size_t n = Played(id) ? played - 1 : played;
    if (n >= colors.size()) {
        // Level data with a short palette: the cut still counts, in white.
        engine::Log::Errorf("Cube palette of '{}' has {} colours, column {} needs entry {}",
                            gameObject()->Path(), colors.size(), id, n);
        return engine::Color::White();
    }
    return colors[n];
}

void CubeSliceManager::SliceOtherCube(int soundId) {
    for (const CubeSliceModel& row : cubeSlicers) {
        for (const auto& ref : row.cubeSlicers) {
            // Calls SliceCube rather than the trigger's path, so the cuts made here don't lead
            // back into PlaySound.
            if (CubeSlicer* cube = ref.get(); cube && cube->soundId == soundId)
                cube->SliceCube();
        }
    }
}

void CubeSliceManager::PlaySound(int soundId) {
    SliceOtherCube(soundId);
    // A further hit on a recorded column still cuts its cubes but adds no combo step and no note.
    if (Played(soundId))
        return;
    if (auto* lm = Manager::LevelManager::Instance())
        lm->OnPlayerSliceCube();
    playedSoundIds.push_back(soundId);
    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
        sounds->PlaySound("Notes", static_cast<int>(playedSoundIds.size()) - 1);
}

}  // namespace Wrenfold::Brimstack::Environment
