// Post-processing volumes: the effect overrides a renderer applies to the camera image (motion blur
// for now) with the volume's weight. The game switches overrides on and off at run time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

struct MotionBlur {
    bool active = false;
    float intensity = 0.5f;  // 0..1
    float clamp = 0.05f;     // largest blur as a fraction of the screen
    static void Describe(FieldBuilder<MotionBlur>& f);
};

class PostProcessVolume : public Component {
    BRIM_TYPE(PostProcessVolume)
  public:
    bool isGlobal = true;
    float weight = 1;
    float priority = 0;
    // Whether the volume's profile holds a motion-blur override at all, and its values.
    bool hasMotionBlur = false;
    MotionBlur motionBlurSettings;

    // The profile's motion-blur override, or null when the profile has none.
    MotionBlur* motionBlur() { return hasMotionBlur ? &motionBlurSettings : nullptr; }
    bool TryGetMotionBlur(MotionBlur*& out) {
        out = motionBlur();
        return out != nullptr;
    }
    // Adds the override when missing and returns it.
    MotionBlur& AddMotionBlur() {
        hasMotionBlur = true;
        return motionBlurSettings;
    }

    static void Describe(Fields& f);
};

}  // namespace engine
