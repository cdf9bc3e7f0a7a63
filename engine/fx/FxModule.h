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
    // How many components of a kind the list keeps room for (FxMembership::Reserve).
    template <class T>
    std::size_t& Room();

    FogSettings fog;
    EnvironmentSettings environment;

  private:
    Runtime& runtime_;
    int stageHook_ = 0;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Animator*> animators_;
    std::vector<TrailRenderer*> trails_;
    std::size_t particleRoom_ = 0, animatorRoom_ = 0, trailRoom_ = 0;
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
template <>
inline std::size_t& FxModule::Room<ParticleSystem>() {
    return particleRoom_;
}
template <>
inline std::size_t& FxModule::Room<Animator>() {
    return animatorRoom_;
}
template <>
inline std::size_t& FxModule::Room<TrailRenderer>() {
    return trailRoom_;
}

// An effects component's place in its runtime's list while it is enabled: Join in OnEnable (a
// ModuleError when effects are not installed), Leave in OnDisable; leaving is also done on destruction.
template <class T>
class FxMembership {
  public:
    FxMembership() = default;
    FxMembership(const FxMembership&) = delete;
    FxMembership& operator=(const FxMembership&) = delete;
    ~FxMembership();

    void Join(T* item);
    void Leave();
    // Counts the component among those of its kind that may join (once): the module's list keeps room
    // for all of them, so joining in play allocates nothing. From OnPrepare; rt may be null.
    void Reserve(Runtime* rt);

  private:
    FxModule* module_ = nullptr;  // the module outlives every running component
    T* item_ = nullptr;
    FxModule* counted_ = nullptr;  // the module whose room counts this component
};

// Installs the runtime's effects module.
void InstallFx(Runtime& rt);

}  // namespace engine
