// Seedable random numbers for game code. The generator is our own so that a seed gives the same
// sequence on every compiler and standard library.
#pragma once

#include <cstdint>

namespace engine {

class Random {
  public:
    static void InitState(std::uint64_t seed);
    // Integer in [min, maxExclusive); min when the range is empty.
    static int Range(int min, int maxExclusive);
    // Float in [min, max], both ends included.
    static float Range(float min, float max);
    // Float in [0, 1].
    static float Value();
    static std::uint64_t NextU64();
};

}  // namespace engine
