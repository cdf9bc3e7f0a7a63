// The physics module of a runtime: its settings (gravity, the layer matrix...) and a physics world
// for every scene that runs there.
#pragma once

#include "engine/core/RuntimeModule.h"
#include "engine/physics/PhysicsSettings.h"

namespace engine {

class PhysicsModule final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Physics;
    static constexpr const char* kName = "physics";

    // Starts from content/PhysicsSettings.json when the file exists (the defaults otherwise).
    PhysicsModule();
    void OnSceneStarted(Scene& scene) override;
    // A scene loaded in the background gets its world before it starts (the world's set-up is a few
    // milliseconds, kept out of the frame that starts the scene).
    void OnScenePrepared(Scene& scene) override;

    PhysicsSettings::Values settings;
};

}  // namespace engine
