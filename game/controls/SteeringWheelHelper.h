// Slow-motion assist of the steering-wheel mode: while the finger rests near the wheel's centre
// (where turning it is hardest) the game slows to a tenth of its speed, the wheel turns red and a
// hint shows; moving away, letting go for a moment, or a respawn brings normal speed back.
#pragma once

#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SteeringWheel.h"

namespace Wrenfold::Brimstack::UI::Controllers {

class SteeringWheelHelper : public engine::Behaviour {
    BRIM_TYPE(SteeringWheelHelper)
  public:
    engine::Ref<engine::AudioMixer> masterAudioMixer;
    engine::Ref<engine::Image> steeringWheelImage;
    // Seconds the finger must stay near the centre before the assist turns on.
    float deleyTime = 1.0f;
    // Radius of the centre zone, in screen fractions.
    float distanceThreshold = 0.05f;

    engine::Ref<engine::GameObject> helperObject;
    engine::Ref<engine::SteeringWheel> steeringWheel;
    float timer = 0.0f;
    float timerDisable = 0.0f;
    bool isHelperEnabled = false;
    float initFixedDeltaTime = 0.0f;

    static constexpr engine::Color OnColor{0.78f, 0.0f, 0.0f, 1.0f};
    static constexpr engine::Color OffColor{0.19f, 0.19f, 0.19f, 1.0f};

    void SetActiveHelper(bool active);

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override;

    static void Describe(engine::Fields& f);
};

}  // namespace Wrenfold::Brimstack::UI::Controllers
