// The effects module of a runtime: the animators, particle systems and trails that are enabled,
// advanced after each frame (animators and particles by scaled or real frame time as each asks,
// trails at the frame's game time), and the runtime's render settings (fog, sky and ambient light).
#pragma once

#include "engine/core/RuntimeModule.h"
#include "engine/fx/RenderSettings.h"

#include <vector>

namespace engine {

class Runtime;
class ParticleSystem;
class Animator;
class TrailRenderer;

class FxModule final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Fx;
    static constexpr const char* kName = "fx";

    explicit FxModule(Runtime& rt);
    ~FxModule() override;
    void Step();

    // The enabled components of a kind (null entries are compacted after each step).
    template <class T>
    std::vector<T*>& List();

    FogSettings fog;
    EnvironmentSettings environment;

  private:
    Runtime& runtime_;
    int stageHook_ = 0;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Animator*> animators_;
    std::vector<TrailRenderer*> trails_;
};

template <>
inline std::vector<ParticleSystem*>& FxModule::List<ParticleSystem>() {
    return particleSystems_;
}
template <>
inline std::vector<Animator*>& FxModule::List<Animator>() {
    return animators_;
}
template <>
inline std::vector<TrailRenderer*>& FxModule::List<TrailRenderer>() {
    return trails_;
}

// An effects component's place in its runtime's list while it is enabled: Join in OnEnable (a
// ModuleError when effects are not installed), Leave in OnDisable; leaving is also done on destruction.
template <class T>
class FxMembership {
  public:
    FxMembership() = default;
    FxMembership(const FxMembership&) = delete;
    FxMembership& operator=(const FxMembership&) = delete;
    ~FxMembership() { Leave(); }

    void Join(T* item);
    void Leave();

  private:
    FxModule* module_ = nullptr;  // the module outlives every running component
    T* item_ = nullptr;
};

// Installs the runtime's effects module.
void InstallFx(Runtime& rt);

}  // namespace engine
