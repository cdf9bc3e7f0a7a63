// The cut after a respawn: the chase camera jumps behind the car at its checkpoint, the screen fades
// in from black, and a short notice says the car is back at a checkpoint. Lives on its own canvas under
// the chase camera.
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace VehicleBehaviour::Utils {

class RespawnCut : public engine::Behaviour {
    BRIM_TYPE(RespawnCut)
  public:
    // The full-screen black image faded out, and the notice shown.
    engine::Ref<engine::Graphic> fade;
    engine::Ref<engine::GameObject> notice;
    // Seconds of the fade-in and of the notice.
    float fadeTime = 0.45f;
    float noticeTime = 1.6f;

    void OnStart() override;
    void OnDisable() override;
    static void Describe(engine::Fields& f);

    // The cut itself, run at every respawn.
    void Play();

  private:
    void SetFade(float alpha);
    engine::tween::Tween fadeTween_;
    engine::tween::Tween noticeCall_;
};

}  // namespace VehicleBehaviour::Utils
