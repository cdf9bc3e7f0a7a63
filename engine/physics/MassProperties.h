// The mass properties of a rigid body from its solid parts, taken as one uniform density: the centre
// of mass and the inertia per unit mass about it.
#pragma once

#include "engine/core/Math.h"

#include <optional>
#include <span>

namespace engine {

// One solid part of a body: its volume, the centre and rotation of its shape in the body's frame,
// and the principal values of its inertia per unit mass in the shape's own axes.
struct MassPart {
    float volume = 0.0f;
    Vec3 centroid{0.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 inertiaPerMass{0.0f};
};

struct MassProperties {
    Vec3 centerOfMass{0.0f};    // in the body's frame
    Vec3 inertiaPerMass{0.0f};  // diagonal in the body's axes, about the centre of mass
};

// The centre of mass is the volume-weighted mean of the centroids (the origin when nothing has
// volume), or customCenterOfMass when given. Each part's inertia is turned into the body's axes and
// moved to the centre of mass by the parallel-axis rule, weighted by its share of the volume; the
// diagonal is kept (bodies are taken as symmetric about their own axes), at least 1e-6 per axis.
// A body with no parts gets that of a unit cube.
MassProperties ComputeMassProperties(std::span<const MassPart> parts,
                                     const std::optional<Vec3>& customCenterOfMass = std::nullopt);

}  // namespace engine
