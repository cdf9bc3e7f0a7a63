// Surface properties of colliders: friction, bounciness and how two surfaces combine them.
// A material is a data asset ({"kind": "asset", "type": "PhysicsMaterial", ...}) or made in code.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/Fields.h"

namespace engine {

// When two surfaces meet, each value is combined by the rule of higher rank:
// Average < Minimum < Multiply < Maximum.
enum class PhysicsMaterialCombine { Average, Minimum, Multiply, Maximum };
template <>
struct EnumNames<PhysicsMaterialCombine> {
    static constexpr std::array<std::string_view, 4> names{"Average", "Minimum", "Multiply", "Maximum"};
};

class PhysicsMaterial final : public DataAsset {
    BRIM_TYPE(PhysicsMaterial)
  public:
    PhysicsMaterial() = default;
    PhysicsMaterial(float friction_, float bounciness_) : friction(friction_), bounciness(bounciness_) {}

    // Coulomb friction coefficient (0: ice).
    float friction = 0.6f;
    // Share of the normal speed kept by a bounce, 0..1.
    float bounciness = 0.0f;
    PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
    PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

    // The values of a collider without a material.
    static const PhysicsMaterial& Default();
    static float Combine(float a, PhysicsMaterialCombine ra, float b, PhysicsMaterialCombine rb);

    static void Describe(Fields& f);
};

}  // namespace engine
