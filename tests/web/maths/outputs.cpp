// Writes the bits of what the C library's maths functions give for a fixed list of inputs, so the
// desktop build's library and the web build's can be compared value by value (compare.sh builds this
// twice and compares the two files). The inputs cover the ranges the game feeds them (angles in
// radians and degrees, unit values for acos/asin, speeds and times for exp/pow) plus random bit
// patterns. Built with BRIM_OWN_MATHS it also writes what the runtime's own functions (engine/core/Math)
// give, which must agree everywhere.
#ifdef BRIM_OWN_MATHS
#include "engine/core/Math.h"
#endif

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15ull;
std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}
double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
}

constexpr int kCount = 200000;

// A function's block: its name, the value width, the count, the results, then the (first) inputs.
template <class T>
void Write(std::FILE* out, const char* name, const std::vector<T>& values, const std::vector<T>& inputs) {
    std::uint32_t n = static_cast<std::uint32_t>(values.size());
    std::uint32_t width = sizeof(T);
    char label[16] = {};  // names up to 15 characters
    std::strncpy(label, name, sizeof label - 1);
    std::fwrite(label, 1, sizeof label, out);
    std::fwrite(&width, 4, 1, out);
    std::fwrite(&n, 4, 1, out);
    std::fwrite(values.data(), sizeof(T), values.size(), out);
    std::fwrite(inputs.data(), sizeof(T), inputs.size(), out);
}

// One argument: a third of the inputs in [lo, hi], a third near zero, a third random bit patterns
// (finite ones) of the type.
template <class T, class F>
void One(std::FILE* out, const char* name, double lo, double hi, F f) {
    std::vector<T> in, res;
    for (int i = 0; i < kCount; ++i) {
        T x;
        if (i % 3 == 0) {
            x = static_cast<T>(Uniform(lo, hi));
        } else if (i % 3 == 1) {
            x = static_cast<T>(Uniform(lo, hi) * 1e-3);
        } else {
            do {
                std::uint64_t bits = Next();
                std::memcpy(&x, &bits, sizeof x);
            } while (!std::isfinite(x) || x < lo || x > hi);
        }
        in.push_back(x);
        res.push_back(f(x));
    }
    Write(out, name, res, in);
}

template <class T, class F>
void Two(std::FILE* out, const char* name, double lo0, double hi0, double lo1, double hi1, F f) {
    std::vector<T> in, res;
    for (int i = 0; i < kCount; ++i) {
        T a = static_cast<T>(Uniform(lo0, hi0)), b = static_cast<T>(Uniform(lo1, hi1));
        in.push_back(a);
        res.push_back(f(a, b));
    }
    Write(out, name, res, in);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: outputs FILE\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const double big = 1e4;
    One<float>(out, "sinf", -big, big, [](float x) { return std::sin(x); });
    One<float>(out, "cosf", -big, big, [](float x) { return std::cos(x); });
    One<float>(out, "tanf", -big, big, [](float x) { return std::tan(x); });
    One<float>(out, "asinf", -1, 1, [](float x) { return std::asin(x); });
    One<float>(out, "acosf", -1, 1, [](float x) { return std::acos(x); });
    One<float>(out, "atanf", -big, big, [](float x) { return std::atan(x); });
    One<float>(out, "expf", -80, 80, [](float x) { return std::exp(x); });
    One<float>(out, "exp2f", -120, 120, [](float x) { return std::exp2(x); });
    One<float>(out, "logf", 0, big, [](float x) { return std::log(x); });
    One<float>(out, "log2f", 0, big, [](float x) { return std::log2(x); });
    One<float>(out, "sqrtf", 0, big, [](float x) { return std::sqrt(x); });
    One<float>(out, "fmodf", -big, big, [](float x) { return std::fmod(x, 360.0f); });
    Two<float>(out, "atan2f", -big, big, -big, big, [](float y, float x) { return std::atan2(y, x); });
    Two<float>(out, "powf", 0, 100, -8, 8, [](float x, float y) { return std::pow(x, y); });
    One<double>(out, "sin", -big, big, [](double x) { return std::sin(x); });
    One<double>(out, "cos", -big, big, [](double x) { return std::cos(x); });
    One<double>(out, "tan", -big, big, [](double x) { return std::tan(x); });
    One<double>(out, "asin", -1, 1, [](double x) { return std::asin(x); });
    One<double>(out, "acos", -1, 1, [](double x) { return std::acos(x); });
    One<double>(out, "atan", -big, big, [](double x) { return std::atan(x); });
    One<double>(out, "exp", -700, 700, [](double x) { return std::exp(x); });
    One<double>(out, "exp2", -1000, 1000, [](double x) { return std::exp2(x); });
    One<double>(out, "log", 0, big, [](double x) { return std::log(x); });
    One<double>(out, "log2", 0, big, [](double x) { return std::log2(x); });
    One<double>(out, "sqrt", 0, big, [](double x) { return std::sqrt(x); });
    Two<double>(out, "atan2", -big, big, -big, big, [](double y, double x) { return std::atan2(y, x); });
    Two<double>(out, "pow", 0, 100, -8, 8, [](double x, double y) { return std::pow(x, y); });
#ifdef BRIM_OWN_MATHS
    using namespace engine;
    One<float>(out, "math::Sin", -big, big, [](float x) { return math::Sin(x); });
    One<float>(out, "math::Cos", -big, big, [](float x) { return math::Cos(x); });
    One<float>(out, "math::Tan", -big, big, [](float x) { return math::Tan(x); });
    One<float>(out, "math::Asin", -1, 1, [](float x) { return math::Asin(x); });
    One<float>(out, "math::Acos", -1, 1, [](float x) { return math::Acos(x); });
    One<float>(out, "math::Atan", -big, big, [](float x) { return math::Atan(x); });
    Two<float>(out, "math::Atan2", -big, big, -big, big, [](float y, float x) { return math::Atan2(y, x); });
    One<double>(out, "math::Sin d", -big, big, [](double x) { return math::Sin(x); });
    One<double>(out, "math::Cos d", -big, big, [](double x) { return math::Cos(x); });
    One<float>(out, "math::Euler", -720, 720, [](float x) {
        Quat q = math::Euler(x, x * 0.7f, x * -0.3f);
        return q.w + 2.0f * q.x + 3.0f * q.y + 5.0f * q.z;
    });
    One<float>(out, "math::Slerp", 0, 1, [](float t) {
        Quat q = math::Slerp(math::Euler(10, 20, 30), math::Euler(-40, 200, 5), t);
        return q.w + 2.0f * q.x + 3.0f * q.y + 5.0f * q.z;
    });
#endif
    std::fclose(out);
    return 0;
}
