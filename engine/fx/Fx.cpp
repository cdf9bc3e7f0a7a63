// The per-runtime effects model: advances animators, particle systems and trails after each frame,
// holds the render settings, and registers the effect types by name.
#include "engine/fx/Fx.h"
#include "engine/core/Runtime.h"
#include "engine/fx/Animator.h"
#include "engine/fx/Camera.h"
#include "engine/fx/FxState.h"
#include "engine/fx/Light.h"
#include "engine/fx/Material.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/PostProcessVolume.h"
#include "engine/fx/Renderer.h"
#include "engine/mesh/Mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// As for audio: the frame hook owns the model, so it dies with its runtime.
std::vector<std::pair<Runtime*, std::weak_ptr<FxState>>>& Models() {
    static std::vector<std::pair<Runtime*, std::weak_ptr<FxState>>> models;
    return models;
}

float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

std::shared_ptr<FxState> FxState::For(Runtime& rt) {
    auto& models = Models();
    std::erase_if(models, [](const auto& m) { return m.second.expired(); });
    for (auto& [r, w] : models) {
        if (r == &rt)
            return w.lock();
    }
    auto state = std::make_shared<FxState>();
    state->runtime = &rt;
    rt.AddStageHook(FrameStage::AfterFrame, [state] { state->Step(); });
    models.emplace_back(&rt, state);
    return state;
}

std::shared_ptr<FxState> FxState::Current() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? For(*rt) : nullptr;
}

void FxState::Step() {
    const Clock& clock = runtime->clock();
    auto scaled = static_cast<float>(clock.frameDeltaTime);
    auto unscaled = static_cast<float>(clock.unscaledDeltaTime);
    // Index loops: entries added meanwhile are appended, removed ones become null.
    for (std::size_t i = 0; i < animators.size(); ++i) {
        if (Animator* a = animators[i])
            a->Update(a->unscaledTime ? unscaled : scaled);
    }
    for (std::size_t i = 0; i < particleSystems.size(); ++i) {
        if (ParticleSystem* p = particleSystems[i])
            p->Simulate(p->useUnscaledTime ? unscaled : scaled);
    }
    for (std::size_t i = 0; i < trails.size(); ++i) {
        if (TrailRenderer* t = trails[i])
            t->Sample(clock.frameTime);
    }
    std::erase(animators, nullptr);
    std::erase(particleSystems, nullptr);
    std::erase(trails, nullptr);
}

void InstallFx(Runtime& rt) {
    FxState::For(rt);
}

// ---- render settings ----

void FogSettings::Describe(FieldBuilder<FogSettings>& f) {
    f.Field("enabled", &FogSettings::enabled)
        .Field("color", &FogSettings::color)
        .Field("mode", &FogSettings::mode)
        .Field("startDistance", &FogSettings::startDistance)
        .Field("endDistance", &FogSettings::endDistance)
        .Field("density", &FogSettings::density);
}

namespace {
FogSettings* Fog() {
    auto s = FxState::Current();
    return s ? &s->fog : nullptr;
}
}  // namespace

bool RenderSettings::fog() {
    return Fog() ? Fog()->enabled : FogSettings{}.enabled;
}
void RenderSettings::SetFog(bool enabled) {
    if (auto* f = Fog())
        f->enabled = enabled;
}
Color RenderSettings::fogColor() {
    return Fog() ? Fog()->color : FogSettings{}.color;
}
void RenderSettings::SetFogColor(const Color& c) {
    if (auto* f = Fog())
        f->color = c;
}
FogMode RenderSettings::fogMode() {
    return Fog() ? Fog()->mode : FogSettings{}.mode;
}
void RenderSettings::SetFogMode(FogMode mode) {
    if (auto* f = Fog())
        f->mode = mode;
}
float RenderSettings::fogStartDistance() {
    return Fog() ? Fog()->startDistance : FogSettings{}.startDistance;
}
void RenderSettings::SetFogStartDistance(float d) {
    if (auto* f = Fog())
        f->startDistance = Finite(d, f->startDistance);
}
float RenderSettings::fogEndDistance() {
    return Fog() ? Fog()->endDistance : FogSettings{}.endDistance;
}
void RenderSettings::SetFogEndDistance(float d) {
    if (auto* f = Fog())
        f->endDistance = Finite(d, f->endDistance);
}
float RenderSettings::fogDensity() {
    return Fog() ? Fog()->density : FogSettings{}.density;
}
void RenderSettings::SetFogDensity(float d) {
    if (auto* f = Fog())
        f->density = std::max(0.0f, Finite(d, f->density));
}
FogSettings RenderSettings::fogSettings() {
    return Fog() ? *Fog() : FogSettings{};
}
void RenderSettings::SetFogSettings(const FogSettings& s) {
    if (auto* f = Fog())
        *f = s;
}

EnvironmentSettings RenderSettings::environment() {
    auto s = FxState::Current();
    return s ? s->environment : EnvironmentSettings{};
}
void RenderSettings::SetEnvironment(const EnvironmentSettings& e) {
    if (auto s = FxState::Current())
        s->environment = e;
}

void EnvironmentSettings::Describe(FieldBuilder<EnvironmentSettings>& f) {
    f.Field("skyColor", &EnvironmentSettings::skyColor)
        .Field("horizonColor", &EnvironmentSettings::horizonColor)
        .Field("ambientSkyColor", &EnvironmentSettings::ambientSkyColor)
        .Field("ambientGroundColor", &EnvironmentSettings::ambientGroundColor);
}

void SceneRenderSettings::OnCreate() {
    RenderSettings::SetFogSettings(fog);
    RenderSettings::SetEnvironment(environment);
}

void SceneRenderSettings::Describe(Fields& f) {
    f.Field("fog", &SceneRenderSettings::fog).Field("environment", &SceneRenderSettings::environment);
}

// ---- registration ----

void RegisterFxTypes() {
    TypeRegistry::Register<ParticleSystem>();
    TypeRegistry::Register<ParticleSystemRenderer>();
    TypeRegistry::Register<AnimationClip>();
    TypeRegistry::Register<AnimatorController>();
    TypeRegistry::Register<Animator>();
    TypeRegistry::Register<Texture>();
    TypeRegistry::Register<Material>();
    TypeRegistry::Register<MeshRenderer>();
    TypeRegistry::Register<SpriteRenderer>();
    TypeRegistry::Register<TrailRenderer>();
    TypeRegistry::Register<Camera>();
    TypeRegistry::Register<PostProcessVolume>();
    TypeRegistry::Register<SceneRenderSettings>();
    TypeRegistry::Register<Light>();
    TypeRegistry::Register<BlobShadow>();
    RegisterMeshTypes();
}

}  // namespace engine
