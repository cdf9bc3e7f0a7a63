// A set of the 32 physics layers, as queries and component fields take it.
#pragma once

namespace engine {

struct LayerMask {
    unsigned value = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(unsigned v) : value(v) {}
    static constexpr LayerMask Everything() { return LayerMask(~0u); }
    static constexpr LayerMask Layer(int layer) { return LayerMask(1u << layer); }
    constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
