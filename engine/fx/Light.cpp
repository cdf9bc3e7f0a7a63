// Light lookup and field descriptions.
#include "engine/fx/Light.h"

#include "engine/core/Runtime.h"

namespace engine {

// Looks up the scene's light and describes the light and shadow fields. The sun is null both
// without a current runtime and when the search finds no light.
Light* Light::Sun() {
    if (!Runtime::TryCurrent())
        return nullptr;
    return FindObjectOfType<Light>(false);
}

void Light::Describe(Fields& f) {
    f.Field("color", &Light::color).Field("intensity", &Light::intensity);
}

void BlobShadow::Describe(Fields& f) {
    f.Field("size", &BlobShadow::size)
        .Field("opacity", &BlobShadow::opacity)
        .Field("maxDistance", &BlobShadow::maxDistance);
}

}  // namespace engine
