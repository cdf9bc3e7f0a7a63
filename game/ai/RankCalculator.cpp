#include "game/ai/RankCalculator.h"

#include "game/ai/AIController.h"
#include "game/manager/LevelManager.h"
#include "game/vehicle/PlayerController.h"

using Wrenfold::Brimstack::Manager::LevelManager;

namespace {
// The first frames are left alone while the cars settle on the grid.
constexpr int kFirstFrame = 10;
}  // namespace

void RankCalculator::OnStart() {
    if (LevelManager* lm = LevelManager::Instance())
        playerController = engine::Ref<Wrenfold::Brimstack::PlayerController>(lm->PlayerController());
}

void RankCalculator::OnFrame() {
    ++counter;
    if (counter < kFirstFrame || aiControllers.empty())
        return;
    LevelManager* lm = LevelManager::Instance();
    auto* player = playerController.get();
    if (!lm || !player)
        return;
    const float p = lm->distanceToLastCheckPoint + lm->lastDistance;
    int rank = 1;
    for (const auto& ref : aiControllers) {
        // A car that left the level (destroyed) is out of the race.
        if (auto* ai = ref.get(); ai && ai->distance + ai->lastDistance > p)
            ++rank;
    }
    rank_ = rank;
    player->InvokeRankCheck(rank);
}
