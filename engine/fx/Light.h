// Lights a renderer reads: the scene's sun (a directional light shining along its object's forward
// axis) and the soft round shadow drawn on the ground under an object such as a car.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class Light : public Component {
    BRIM_TYPE(Light)
  public:
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;

    // The first active light of the running scenes, or null (the renderer then uses a default sun).
    static Light* Sun();
    static void Describe(Fields& f);
};

// A dark soft ellipse laid on whatever lies below the object (within maxDistance), under layers other
// than the object's own, turned with the object's heading and fading as the object rises.
class BlobShadow : public Component {
    BRIM_TYPE(BlobShadow)
  public:
    Vec2 size{2, 4};  // width across, length along the object's forward axis
    float opacity = 0.45f;
    float maxDistance = 6;
    static void Describe(Fields& f);
};

}  // namespace engine
