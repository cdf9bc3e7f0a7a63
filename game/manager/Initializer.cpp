/*
 * Picks the level to start, then loads its scene in a routine that updates the progress display
 * once a frame. OnStart must settle mainSceneName before it starts StartLoadProgress, which reads
 * the name after waiting a frame. The analytics check runs beside this, and the load does not wait
 * for its result.
 */
#include "game/manager/Initializer.h"

#include "engine/core/Fields.h"

#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "game/levels/LevelList.h"
#include "game/levels/LevelScenes.h"

#include <fmt/format.h>

#include <cmath>

namespace Wrenfold::Brimstack {

using namespace engine;

void Initializer::Describe(Fields& f) {
    f.Field("progressText", &Initializer::progressText)
        .Field("progressSliderImage", &Initializer::progressSliderImage)
        .Field("progressImage", &Initializer::progressImage);
}

std::string Initializer::GameVersion() {
    return Settings::GetString(GameVersionKey, "");
}

void Initializer::SetGameVersion(const std::string& version) {
    Settings::SetString(GameVersionKey, version);
}

void Initializer::OnStart() {
    InitializeAnalytics();
    Application::SetTargetFrameRate(60);
    // A stored index beyond the list (levels removed since) is brought back into it first, and a level
    // whose scene is not built yet gives way to the next one that has a scene.
    LevelSystem::LevelList* list = LevelSystem::LevelList::Instance();
    if (list->LevelsCount() > 0) {
        // SetIndex stores the corrected index, but a level reached by skipping is not stored here;
        // the level manager stores it when its scene starts. With 10 levels, a stored 12 becomes
        // 2, and if only level 3 has a scene, 3 is loaded.
        int index = LevelSystem::FirstPlayableLevel(list->SetIndex(list->Index()));
        if (index >= 0)
            mainSceneName = list->GetLevelName(index);
    }
    if (mainSceneName.empty())
        Log::Error("No level of the level list has a scene to load");
    else
        StartRoutine(StartLoadProgress());
    if (GameVersion() != Application::Version())
        SetGameVersion(Application::Version());
}

void Initializer::InitializeAnalytics() {
    // The callback below holds this by reference, so the service must outlive the check.
    Analytics& analytics = Services::Analytics();
    // The check completes on a worker thread: it touches only the service and the log.
    analytics.CheckAndFixDependencies([&analytics](DependencyStatus status) {
        if (status == DependencyStatus::Available)
            analytics.Start();
        else
            Log::Errorf("Could not resolve all analytics dependencies: {}", DependencyStatusName(status));
    });
}

Routine Initializer::StartLoadProgress() {
    co_await Wait::NextFrame();
    std::shared_ptr<AsyncSceneLoad> load = SceneManager::LoadSceneAsync(mainSceneName);
    // Holds the new scene back until the bar has been set to full.
    load->allowSceneActivation = false;
    while (!load->isDone()) {
        ShowProgress(load->progress());
        // The scene is released at 0.9, so the bar and the text are set to full by hand, over the
        // 90% that ShowProgress has just written.
        if (load->progress() >= 0.9f) {
            if (Image* bar = progressSliderImage.get())
                bar->SetFillAmount(1);
            if (Text* t = progressText.get())
                t->SetText("100%");
            load->allowSceneActivation = true;
        }
        co_await Wait::NextFrame();
    }
    if (load->failed())
        Log::Errorf("The level '{}' could not be started", mainSceneName);
}

void Initializer::ShowProgress(float progress) {
    if (Image* bar = progressSliderImage.get())
        bar->SetFillAmount(progress);
    // Rounds to the nearest whole percent: 0.456 shows as 46%.
    if (Text* t = progressText.get())
        t->SetText(fmt::format("{0}%", std::lrint(progress * 100.0)));
}

void Initializer::OnFrame() {
    // Scaled by the frame time, so the spin speed does not depend on the frame rate.
    if (Image* spinner = progressImage.get())
        spinner->transform()->Rotate(Vec3(0, 0, -1), 256.0f * Time::DeltaTime());
}

}  // namespace Wrenfold::Brimstack
