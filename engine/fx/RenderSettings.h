// Scene-wide render settings the game changes at run time (fog, sky and ambient light), and the
// component that carries a scene's own values in its content file and applies them when the scene starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };
template <>
struct EnumNames<FogMode> {
    static constexpr std::array<std::string_view, 3> names{"Linear", "Exponential", "ExponentialSquared"};
};

struct FogSettings {
    bool enabled = false;
    Color color{0.5f, 0.5f, 0.5f, 1};
    FogMode mode = FogMode::Linear;
    float startDistance = 0;
    float endDistance = 300;
    float density = 0.01f;
    static void Describe(FieldBuilder<FogSettings>& f);
};

// The light that is not the sun's and what a camera clearing to its sky shows: a gradient from the
// horizon up to the zenith, and the ambient light from the sky above and the ground below.
struct EnvironmentSettings {
    Color skyColor{0.36f, 0.62f, 0.95f, 1};
    Color horizonColor{0.78f, 0.89f, 0.98f, 1};
    Color ambientSkyColor{0.55f, 0.6f, 0.7f, 1};
    Color ambientGroundColor{0.35f, 0.32f, 0.3f, 1};
    static void Describe(FieldBuilder<EnvironmentSettings>& f);
};

// The current runtime's settings (a ModuleError when effects are not installed there).
class RenderSettings {
  public:
    static bool fog();
    static void SetFog(bool enabled);
    static Color fogColor();
    static void SetFogColor(const Color& c);
    static FogMode fogMode();
    static void SetFogMode(FogMode mode);
    static float fogStartDistance();
    static void SetFogStartDistance(float d);
    static float fogEndDistance();
    static void SetFogEndDistance(float d);
    static float fogDensity();
    static void SetFogDensity(float d);
    static FogSettings fogSettings();
    static void SetFogSettings(const FogSettings& s);
    static EnvironmentSettings environment();
    static void SetEnvironment(const EnvironmentSettings& e);
};

// A scene's fog and environment as authored; applied to RenderSettings when the component is created.
class SceneRenderSettings : public Component {
    BRIM_TYPE(SceneRenderSettings)
  public:
    FogSettings fog;
    EnvironmentSettings environment;
    void OnCreate() override;
    static void Describe(Fields& f);
};

}  // namespace engine
