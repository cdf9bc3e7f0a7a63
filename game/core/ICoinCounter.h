// What coins flown into the HUD ask of it: where its coin counter sits (the coins fly there, as children
// of the HUD) and counting one more coin on arrival. The HUD implements it and registers itself as the
// live one; with no HUD no coins are flown.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/GameModule.h"

namespace engine {
class Transform;
}

namespace Wrenfold::Brimstack::UI {

class ICoinCounter {
  public:
    virtual ~ICoinCounter() = default;

    static ICoinCounter* Instance() { return perRuntime().instance.get(); }
    static void SetInstance(engine::Ref<ICoinCounter> hud) { perRuntime().instance = std::move(hud); }

    // The HUD's root, which flying coins are put under.
    virtual engine::Transform* CoinParent() = 0;
    // World position of the coin counter's label.
    virtual engine::Vec3 CoinTextPosition() const = 0;
    // The counter rises by one.
    virtual void UpdateCollectedCoins() = 0;

  private:
    // The live coin counter, per runtime (see game/core/GameModule.h).
    struct PerRuntime {
        engine::Ref<ICoinCounter> instance;
    };
    static PerRuntime& perRuntime() { return Wrenfold::Brimstack::Core::GameState<PerRuntime>(); }
};

}  // namespace Wrenfold::Brimstack::UI
