// Per-runtime state of the engine modules. A Runtime holds one typed slot per module kind: a module's
// state is created when the module is installed into a runtime and destroyed with that runtime, after its
// scenes (components may still reach their module while they are torn down) and in the reverse of the
// slot order below (the renderer goes before the audio device, the effects model before physics...).
// A module class derives from RuntimeModule and names its slot and itself:
//
//     class InputModule final : public RuntimeModule {
//       public:
//         static constexpr ModuleSlot kSlot = ModuleSlot::Input;
//         static constexpr const char* kName = "input";
//         ...
//     };
//
// Each module has an install function (InstallInput(rt), InstallPhysics(rt)...) that creates it in
// its slot; a module that needs another installs that one first. Stage hooks a module adds in its
// constructor run in the order the modules were installed.
//
// Code that needs a module asks the runtime: Runtime::Current().Module<InputModule>(), or
// RequireModule<InputModule>() for the current runtime. Asking with no runtime, or for a module that was
// not installed, is a programmer error that names the module (ModuleError); FindModule returns null instead.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace engine {

// Game: the application's own per-runtime state, installed by the application on top of the engine's.
enum class ModuleSlot : int {
    Physics,
    Tween,
    Input,
    Ui,
    Audio,
    Fx,
    Platform,
    AudioDevice,
    Render,
    Game,
    Count
};
constexpr std::size_t kModuleSlotCount = static_cast<std::size_t>(ModuleSlot::Count);

class Scene;

class RuntimeModule {
  public:
    RuntimeModule() = default;
    RuntimeModule(const RuntimeModule&) = delete;
    RuntimeModule& operator=(const RuntimeModule&) = delete;
    virtual ~RuntimeModule() = default;

    // A scene of the runtime starts running, before its objects are activated; when the module is
    // installed, once for each scene already running. (The physics module gives the scene its world.)
    virtual void OnSceneStarted(Scene& scene) { (void)scene; }
    // A scene loaded in the background is built and will start running later: what the module can
    // make for it beforehand, without calls reaching it (the physics module: its world). On a real
    // clock this is a loading frame of its own, so the frame that starts the scene does less.
    virtual void OnScenePrepared(Scene& scene) { (void)scene; }
};

// Raised when a module is used where it is not installed (or with no runtime at all).
class ModuleError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

[[noreturn]] void ThrowModuleError(const char* moduleName, bool noRuntime);

}  // namespace engine
