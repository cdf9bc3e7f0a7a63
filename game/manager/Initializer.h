// The boot scene's start-up: starts the analytics service, fixes the frame rate, loads the player's
// current level in the background behind the loading screen (a spinning image, a fill bar and the
// percentage) and switches to it once loaded.
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace Wrenfold::Brimstack {

class Initializer : public engine::Behaviour {
    BRIM_TYPE(Initializer)
  public:
    static constexpr const char* GameVersionKey = "GameVersion";
    // The app version last seen (empty when none was recorded).
    static std::string GameVersion();

    std::string mainSceneName;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Image> progressSliderImage;
    engine::Ref<engine::Image> progressImage;

    void OnStart() override;
    void OnFrame() override;
    static void Describe(engine::Fields& f);

  private:
    static void SetGameVersion(const std::string& version);
    void InitializeAnalytics();
    engine::Routine StartLoadProgress();
    void ShowProgress(float progress);
};

}  // namespace Wrenfold::Brimstack
