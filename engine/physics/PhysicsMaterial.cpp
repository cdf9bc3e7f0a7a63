// Physics materials: friction and bounciness of a collider's surface, and how two surfaces combine.
#include "engine/physics/detail/World.h"

#include <algorithm>

namespace engine {

// Gives the shared default surface, merges one value of two touching surfaces into one number, and
// names a material's four fields for its asset form.
const PhysicsMaterial& PhysicsMaterial::Default() {
    static const PhysicsMaterial m;
    return m;
}

float PhysicsMaterial::Combine(float a, PhysicsMaterialCombine ra, float b, PhysicsMaterialCombine rb) {
    // The enum's order is its rank, so max picks the rule and swapping the surfaces changes
    // nothing: Average against Multiply on 0.5 and 0.4 gives 0.2.
    switch (std::max(ra, rb)) {
        case PhysicsMaterialCombine::Average:
            return (a + b) * 0.5f;
        case PhysicsMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicsMaterialCombine::Multiply:
            return a * b;
        case PhysicsMaterialCombine::Maximum:
            return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

void PhysicsMaterial::Describe(Fields& f) {
    f.Field("friction", &PhysicsMaterial::friction);
    f.Field("bounciness", &PhysicsMaterial::bounciness);
    f.Field("frictionCombine", &PhysicsMaterial::frictionCombine);
    f.Field("bounceCombine", &PhysicsMaterial::bounceCombine);
}

}  // namespace engine
