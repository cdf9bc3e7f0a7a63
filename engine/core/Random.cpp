/*
 * Produces the random numbers from one process-wide generator, so all callers draw from the same
 * sequence and each draw shifts what the next caller gets. It starts from a fixed seed, so runs
 * repeat until InitState picks another.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {

// splitmix64 seeding into xoshiro256**.
struct Generator {
    std::uint64_t s[4];
    explicit Generator(std::uint64_t seed) { Seed(seed); }
    // The four words come from distinct inputs through a reversible mix, so they cannot all be
    // zero, a state xoshiro would never leave. Seed 0 is therefore valid.
    void Seed(std::uint64_t seed) {
        for (auto& v : s) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            v = z ^ (z >> 31);
        }
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
        std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};

Generator& Gen() {
    static Generator g(0x5EED);
    return g;
}

}  // namespace

void Random::InitState(std::uint64_t seed) {
    Gen().Seed(seed);
}

std::uint64_t Random::NextU64() {
    return Gen().Next();
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min)
        return min;
    // Widening before subtracting keeps the span from overflowing, even from the lowest to the
    // highest int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(Gen().Next() % span));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 so that both 0 and 1 can come out.
    return static_cast<float>(Gen().Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

}  // namespace engine
