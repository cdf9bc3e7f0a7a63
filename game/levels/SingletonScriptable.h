// Data assets found once under the resource folder "ScriptableObjects" and cached for the runtime that
// loaded them (the level catalogue, the car catalogue, the exhaust-confetti table).
#pragma once

#include "engine/core/Engine.h"
#include "game/core/GameModule.h"

#include <memory>
#include <string>
#include <string_view>

namespace Wrenfold::Utilities::SingletonSO {

// The resource folder the asset singletons are found in (also read by the content checker).
inline constexpr std::string_view ResourceFolder = "ScriptableObjects";

class IAssetPath {
  public:
    virtual ~IAssetPath() = default;
    virtual std::string Path() const = 0;
};

class BaseSingletonScriptable : public engine::DataAsset {
  protected:
    friend struct SingletonAccess;
    virtual void Initialize() = 0;
};

struct SingletonAccess {
    static void Initialize(BaseSingletonScriptable& s) { s.Initialize(); }
    static bool Exists(std::string_view path);
};

// T: the asset type (with a static kFullName for messages); TPath: its IAssetPath.
template <class T, class TPath>
class SingletonScriptable : public BaseSingletonScriptable {
  public:
    static T* Instance();

  protected:
    void Initialize() override {}

  private:
    // The asset found, per runtime (see game/core/GameModule.h): it belongs to that runtime's assets.
    struct PerRuntime {
        engine::Ref<T> instance;
    };
    static constexpr std::string_view BasePath = ResourceFolder;
};

template <class T, class TPath>
T* SingletonScriptable<T, TPath>::Instance() {
    PerRuntime& cache = Wrenfold::Brimstack::Core::GameState<PerRuntime>();
    if (T* live = cache.instance.get())
        return live;
    std::string p = TPath().Path();
    T* found = nullptr;
    if (SingletonAccess::Exists(p))
        found = engine::Resources::Load<T>(p);
    std::string inBase = std::string(BasePath) + "/" + p;
    if (!found && SingletonAccess::Exists(inBase))
        found = engine::Resources::Load<T>(inBase);
    if (!found) {
        auto all = engine::Resources::LoadAll<T>(BasePath);
        if (!all.empty())
            found = all.front();
    }
    if (!found) {
        found = &engine::Resources::Adopt(std::make_unique<T>());
        engine::Log::Warningf(
            "The scriptable singleton of type {} is not found, default instance was created in runtime",
            T::kFullName);
    }
    cache.instance = engine::Ref<T>(found);
    SingletonAccess::Initialize(*found);
    return found;
}

}  // namespace Wrenfold::Utilities::SingletonSO
