// The current runtime's render settings (its effects module holds them) and the component that applies
// a scene's own.
#include "engine/fx/RenderSettings.h"

#include "engine/core/Runtime.h"
#include "engine/fx/FxModule.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Reads and writes the fog and environment values held by the current runtime's FxModule. The
// static accessors look the module up on each call and keep no state of their own. Getters return
// copies, so a change must go back through a setter. SceneRenderSettings pushes a scene's authored
// values through the same setters when it is created.
void FogSettings::Describe(FieldBuilder<FogSettings>& f) {
    f.Field("enabled", &FogSettings::enabled)
        .Field("color", &FogSettings::color)
        .Field("mode", &FogSettings::mode)
        .Field("startDistance", &FogSettings::startDistance)
        .Field("endDistance", &FogSettings::endDistance)
        .Field("density", &FogSettings::density);
}

namespace {
// Returns a reference into the module, so assigning to the result changes the live settings.
FogSettings& Fog() {
    return RequireModule<FxModule>().fog;
}
// Guards the single-value setters: NaN or infinity leaves the current value in place.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

bool RenderSettings::fog() {
    return Fog().enabled;
}
void RenderSettings::SetFog(bool enabled) {
    Fog().enabled = enabled;
}
Color RenderSettings::fogColor() {
    return Fog().color;
}
void RenderSettings::SetFogColor(const Color& c) {
    Fog().color = c;
}
FogMode RenderSettings::fogMode() {
    return Fog().mode;
}
void RenderSettings::SetFogMode(FogMode mode) {
    Fog().mode = mode;
}
float RenderSettings::fogStartDistance() {
    return Fog().startDistance;
}
void RenderSettings::SetFogStartDistance(float d) {
    FogSettings& f = Fog();
    f.startDistance = Finite(d, f.startDistance);
}
float RenderSettings::fogEndDistance() {
    return Fog().endDistance;
}
void RenderSettings::SetFogEndDistance(float d) {
    FogSettings& f = Fog();
    f.endDistance = Finite(d, f.endDistance);
}
float RenderSettings::fogDensity() {
    return Fog().density;
}
// The finite check comes before the clamp, so infinity keeps the old density, while -0.5 becomes
// 0.
void RenderSettings::SetFogDensity(float d) {
    FogSettings& f = Fog();
    f.density = std::max(0.0f, Finite(d, f.density));
}
FogSettings RenderSettings::fogSettings() {
    return Fog();
}
// Replaces the whole record, including enabled and mode.
void RenderSettings::SetFogSettings(const FogSettings& s) {
    Fog() = s;
}

EnvironmentSettings RenderSettings::environment() {
    return RequireModule<FxModule>().environment;
}
void RenderSettings::SetEnvironment(const EnvironmentSettings& e) {
    RequireModule<FxModule>().environment = e;
}

void EnvironmentSettings::Describe(FieldBuilder<EnvironmentSettings>& f) {
    f.Field("skyColor", &EnvironmentSettings::skyColor)
        .Field("horizonColor", &EnvironmentSettings::horizonColor)
        .Field("ambientSkyColor", &EnvironmentSettings::ambientSkyColor)
        .Field("ambientGroundColor", &EnvironmentSettings::ambientGroundColor);
}

// Copies both records over whatever was set before. Later edits to this component's fields do not
// reach the live settings, and run-time changes do not flow back into it.
void SceneRenderSettings::OnCreate() {
    RenderSettings::SetFogSettings(fog);
    RenderSettings::SetEnvironment(environment);
}

void SceneRenderSettings::Describe(Fields& f) {
    f.Field("fog", &SceneRenderSettings::fog).Field("environment", &SceneRenderSettings::environment);
}

}  // namespace engine
