// Post-processing volume fields.
// The motion-blur override is a record of the volume's own profile.
#include "engine/fx/PostProcessVolume.h"

namespace engine {

void MotionBlur::Describe(FieldBuilder<MotionBlur>& f) {
    f.Field("active", &MotionBlur::active)
        .Field("intensity", &MotionBlur::intensity)
        .Field("clamp", &MotionBlur::clamp);
}

void PostProcessVolume::Describe(Fields& f) {
    f.Field("isGlobal", &PostProcessVolume::isGlobal)
        .Field("weight", &PostProcessVolume::weight)
        .Field("priority", &PostProcessVolume::priority)
        .Field("hasMotionBlur", &PostProcessVolume::hasMotionBlur)
        .Field("motionBlur", &PostProcessVolume::motionBlurSettings);
}

}  // namespace engine
