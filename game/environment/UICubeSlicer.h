// The on-screen combo counter of a bonus level: each newly cut cube column adds one and restarts its
// fade timer; the tenth step of a streak flies ten coins into the HUD's coin counter. A streak ends when
// no new column is cut for startTimeToFade seconds.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/ObjectPool.h"
#include "engine/tween/Tween.h"

#include <vector>

namespace engine {
class Graphic;
class Text;
}  // namespace engine

namespace Wrenfold::Brimstack::Environment {

class UICubeSlicer : public engine::Behaviour {
    BRIM_TYPE(UICubeSlicer)
  public:
    static constexpr int CoinStep = 10;

    engine::Ref<engine::Text> comboText;
    float startTimeToFade = 2;
    engine::Ref<engine::GameObject> coin;
    engine::Vec3 defaultComboTextSize{1.0f};
    float timeToFade = 0;
    bool canRunTimer = true;
    int combo = 0;

    void AddCombo();
    void SpawnCoinOnUI(int number);
    void MoveCoin(engine::GameObject& UICoin, bool isLastCoin);
    engine::tween::Tween FadeChildren(float fadeValue, float fadeTime);
    void Fade();

    void OnStart() override;
    void OnFrame() override;
    static void Describe(engine::Fields& f);

    // The longest streak so far and the coins flown so far (read by the run summary and tests).
    int BestCombo() const { return bestCombo_; }
    int CoinsFlown() const { return coinsFlown_; }

  private:
    void SetComboText(int value);

    int bestCombo_ = 0;
    int coinsFlown_ = 0;
    // The counter's images and labels with the alpha each shows when fully faded in.
    struct Faded {
        engine::Ref<engine::Graphic> graphic;
        float alpha = 1;
    };
    std::vector<Faded> faded_;
    // The flying coins, copied while the level starts (a streak's worth) and handed out by SpawnCoinOnUI.
    std::unique_ptr<engine::ObjectPool> coins_;
};

}  // namespace Wrenfold::Brimstack::Environment
