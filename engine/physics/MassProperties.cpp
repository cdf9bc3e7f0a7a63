// Mass properties of a body from its solid parts.
#include "engine/physics/MassProperties.h"

namespace engine {

// Two passes over the parts: the first sums volumes and weighted centroids to fix the centre of
// mass, the second adds up each part's inertia about that centre. The order matters, since every
// shift is measured from the final centre, custom or computed.
MassProperties ComputeMassProperties(std::span<const MassPart> parts,
                                     const std::optional<Vec3>& customCenterOfMass) {
    float totalVolume = 0;
    Vec3 weighted{0.0f};
    for (const MassPart& p : parts) {
        totalVolume += p.volume;
        weighted += p.centroid * p.volume;
    }
    MassProperties out;
    if (customCenterOfMass)
        out.centerOfMass = *customCenterOfMass;
    else
        out.centerOfMass = totalVolume > 0 ? weighted / totalVolume : Vec3(0.0f);
    if (parts.empty()) {
        out.inertiaPerMass = Vec3(1.0f / 6.0f);
        return out;
    }
    glm::mat3 inertia(0.0f);
    for (const MassPart& p : parts) {
        float share = p.volume / totalVolume;
        glm::mat3 R = glm::mat3_cast(p.rotation);
        glm::mat3 local(0.0f);
        local[0][0] = p.inertiaPerMass.x;
        local[1][1] = p.inertiaPerMass.y;
        local[2][2] = p.inertiaPerMass.z;
        glm::mat3 rotated = R * local * glm::transpose(R);
        Vec3 d = p.centroid - out.centerOfMass;
        // An offset along one axis adds nothing about that axis: d = (0, 2, 0) gives the diagonal
        // (4, 0, 4).
        glm::mat3 shift = glm::mat3(glm::dot(d, d)) - glm::outerProduct(d, d);
        inertia += (rotated + shift) * share;
    }
    out.inertiaPerMass = glm::max(Vec3(inertia[0][0], inertia[1][1], inertia[2][2]), Vec3(1e-6f));
    return out;
}

}  // namespace engine
