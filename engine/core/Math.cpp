#include "engine/core/Math.h"

#include <limits>

namespace engine {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

namespace {

constexpr double kPiD = 3.14159265358979311600e+00;
constexpr double kHalfPiD = 1.57079632679489655800e+00;
constexpr double kQuarterPiD = 7.85398163397448278999e-01;
constexpr double kTwoOverPiD = 6.36619772367581382433e-01;
constexpr double kTwoPiD = 6.28318530717958623200e+00;
// pi/2 in three parts, the first two with their low bits zero, so that k times each is exact for
// |k| < 2^20 and x - k pi/2 keeps its precision.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
// Past this, an argument is first brought within one turn (exactly, by fmod; the game never gets there).
constexpr double kReduceLimit = 1.0e6;

// x minus the nearest multiple k of pi/2, in [-pi/4, pi/4] (about); `quadrant` is k mod 4.
double ReduceQuarter(double x, int& quadrant) {
    if (std::fabs(x) > kReduceLimit)
        x = std::fmod(x, kTwoPiD);
    double k = std::floor(x * kTwoOverPiD + 0.5);
    double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    auto n = static_cast<long long>(k);
    quadrant = static_cast<int>(((n % 4) + 4) % 4);
    return r;
}

// Taylor series on [-pi/4, pi/4]: the first term left out is below 5e-17 there.
double SinKernel(double r) {
    double z = r * r;
    double p = 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}

double CosKernel(double r) {
    double z = r * r;
    double p = 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    p = p * z - 0.5;
    return 1.0 + z * p;
}

double SinD(double x) {
    if (!std::isfinite(x))
        return x - x;  // NaN
    if (x == 0.0)
        return x;  // keeps the sign of zero
    int q = 0;
    double r = ReduceQuarter(x, q);
    switch (q) {
        case 0:
            return SinKernel(r);
        case 1:
            return CosKernel(r);
        case 2:
            return -SinKernel(r);
        default:
            return -CosKernel(r);
    }
}

double CosD(double x) {
    if (!std::isfinite(x))
        return x - x;
    int q = 0;
    double r = ReduceQuarter(x, q);
    switch (q) {
        case 0:
            return CosKernel(r);
        case 1:
            return -SinKernel(r);
        case 2:
            return -CosKernel(r);
        default:
            return SinKernel(r);
    }
}

// atan of t >= 0 (infinity included): brought below tan(pi/8), halved once, then its series (the
// first term left out is below 1e-20).
double AtanNonNegative(double t) {
    bool inverted = t > 1.0;
    if (inverted)
        t = 1.0 / t;
    double base = 0.0;
    if (t > 0.41421356237309503) {  // tan(pi/8)
        t = (t - 1.0) / (t + 1.0);
        base = kQuarterPiD;
    }
    double h = t / (1.0 + std::sqrt(1.0 + t * t));  // atan(t) = 2 atan(h), |h| < 0.2
    double z = h * h;
    double p = 1.0 / 25.0;
    for (int n = 23; n >= 3; n -= 2)
        p = p * z * -1.0 + 1.0 / n;
    p = p * z * -1.0 + 1.0;
    double a = base + 2.0 * h * p;
    return inverted ? kHalfPiD - a : a;
}

double Atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (y == 0.0)
        return std::signbit(x) ? std::copysign(kPiD, y) : std::copysign(0.0, y);
    if (x == 0.0)
        return std::copysign(kHalfPiD, y);
    if (std::isinf(x)) {
        if (std::isinf(y))
            return std::copysign(x > 0 ? kQuarterPiD : 3.0 * kQuarterPiD, y);
        return x > 0 ? std::copysign(0.0, y) : std::copysign(kPiD, y);
    }
    if (std::isinf(y))
        return std::copysign(kHalfPiD, y);
    double a = AtanNonNegative(std::fabs(y / x));
    if (x < 0)
        a = kPiD - a;
    return std::copysign(a, y);
}

}  // namespace

float Sin(float x) {
    return static_cast<float>(SinD(x));
}
float Cos(float x) {
    return static_cast<float>(CosD(x));
}
float Tan(float x) {
    if (!std::isfinite(x))
        return x - x;
    if (x == 0.0f)
        return x;
    int q = 0;
    double r = ReduceQuarter(x, q);
    double s = SinKernel(r), c = CosKernel(r);
    return static_cast<float>(q % 2 == 0 ? s / c : -c / s);
}
float Asin(float x) {
    double d = x;
    return static_cast<float>(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}
float Acos(float x) {
    double d = x;
    return static_cast<float>(Atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}
float Atan(float x) {
    if (std::isnan(x))
        return x;
    return static_cast<float>(std::copysign(AtanNonNegative(std::fabs(static_cast<double>(x))), x));
}
float Atan2(float y, float x) {
    return static_cast<float>(Atan2D(y, x));
}
double Sin(double x) {
    return SinD(x);
}
double Cos(double x) {
    return CosD(x);
}
double Atan2(double y, double x) {
    return Atan2D(y, x);
}

float Repeat(float t, float length) {
    // floor rounds down, so negative input wraps upwards: Repeat(-30, 360) is -30 + 360 = 330. The
    // clamp catches rounding that lands just outside the range.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    // Wraps over a there-and-back trip of twice the length, then folds it: with length 3, t = 4
    // gives 3 - |4 - 3| = 2.
    t = Repeat(t, length * 2.0f);
    return length - std::abs(t - length);
}

float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw -340 wraps to 20; from 10 to 350 the 340 exceeds half a turn and
    // becomes -20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta)
        return target;
    // The goal is current + d, not target, so the step crosses the 0/360 seam the short way. The
    // result is not wrapped: from 350 towards 10 by at most 15 gives 365.
    return MoveTowards(current, current + d, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // A cheap approximation of e^-x, the decay over this step.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Capping the distance still to cover is what limits the speed; the default infinite maxSpeed
    // leaves it uncapped.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // Both sides agree when the step has reached or passed the real target; it then stops there
    // with zero velocity instead of swinging back.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
    }
    return out;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    Vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDistance || len == 0.0f)
        return target;
    return current + d / len * maxDistance;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        out[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
    }
    return out;
}

Vec3 Normalized(const Vec3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0.0f);
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float len = glm::length(v);
    return len > maxLength && len > 0.0f ? v * (maxLength / len) : v;
}

Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal) {
    // Dividing by the squared length lets the normal be of any length.
    float sq = glm::dot(normal, normal);
    if (sq < 1e-12f)
        return v;
    return v - normal * (glm::dot(v, normal) / sq);
}

float Angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f)
        return 0.0f;
    float c = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return Acos(c) * kRad2Deg;
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = Angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0.0f ? -a : a;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    Vec3 n = Normalized(axis);
    if (n == Vec3(0.0f))
        return Identity();
    return AngleAxisRadians(degrees * kDeg2Rad, n);
}

Quat AngleAxisRadians(float radians, const Vec3& n) {
    float s = Sin(radians * 0.5f);
    return Quat(Cos(radians * 0.5f), n.x * s, n.y * s, n.z * s);
}

float RotationAngle(const Quat& q) {
    // Near no turn, from the axis part's length (acos is poorly conditioned there).
    if (std::abs(q.w) > 0.877582561890372716130286068203503191f)  // cos(1/2)
        return Asin(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z)) * 2.0f;
    return Acos(q.w) * 2.0f;
}

Quat Euler(float x, float y, float z) {
    return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

namespace {
float Wrap360(float deg) {
    // fmod keeps the sign, so -30 becomes 330 below. A tiny negative plus 360 can round to exactly
    // 360, hence the second test.
    float r = std::fmod(deg, 360.0f);
    if (r < 0.0f)
        r += 360.0f;
    if (r >= 360.0f)
        r -= 360.0f;
    // Rounding noise just below a whole turn reads as 0.
    if (r > 359.9999f)
        r = 0.0f;
    return r;
}
}  // namespace

Vec3 EulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Rotation matrix of R = Ry * Rx * Rz; solve for x from m[2][1] (row 1, column 2).
    glm::mat3 m = glm::mat3_cast(q);
    // glm is column-major: m[col][row].
    float sinX = -m[2][1];
    sinX = Clamp(sinX, -1.0f, 1.0f);
    float x = Asin(sinX);
    float y, z;
    if (std::abs(sinX) < 0.99999f) {
        y = Atan2(m[2][0], m[2][2]);
        z = Atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into y.
        y = Atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    Vec3 f = Normalized(forwardIn);
    if (f == Vec3(0.0f))
        return Identity();
    Vec3 r = glm::cross(upIn, f);
    if (glm::dot(r, r) < 1e-12f) {
        // forward parallel to up: pick any perpendicular right.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
    Vec3 a = Normalized(from), b = Normalized(to);
    if (a == Vec3(0.0f) || b == Vec3(0.0f))
        return Identity();
    return glm::rotation(a, b);
}

Quat SlerpUnclamped(const Quat& a, const Quat& b, float t) {
    // The shorter way round; close rotations are mixed linearly (sin of the angle would be near 0).
    Quat z = b;
    float c = glm::dot(a, b);
    if (c < 0.0f) {
        z = -b;
        c = -c;
    }
    Quat r;
    if (c > 1.0f - std::numeric_limits<float>::epsilon()) {
        r = Quat(a.w * (1.0f - t) + z.w * t, a.x * (1.0f - t) + z.x * t, a.y * (1.0f - t) + z.y * t,
                 a.z * (1.0f - t) + z.z * t);
    } else {
        float angle = Acos(c);
        float sa = Sin((1.0f - t) * angle), sb = Sin(t * angle), s = Sin(angle);
        r = Quat((sa * a.w + sb * z.w) / s, (sa * a.x + sb * z.x) / s, (sa * a.y + sb * z.y) / s,
                 (sa * a.z + sb * z.z) / s);
    }
    return glm::normalize(r);
}
Quat Slerp(const Quat& a, const Quat& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

Quat Lerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    // q and -q are the same rotation; flipping the sign blends along the shorter arc.
    Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(
        Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t));
}

float Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return d > 0.999999f ? 0.0f : Acos(d) * 2.0f * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f)
        return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace math
}  // namespace engine

// The C library's names for the same functions, answered by the same code, so that the physics
// library (built apart from the game: on the desktop it is the system's own) turns its rotations with
// them too. Definitions in the executable come before the C library's, for the libraries it loads as
// for the wasm build's static ones. Only the single-precision forms the physics library calls.
#if defined(__GLIBC__)
#define BRIM_C_NOEXCEPT noexcept
#else
#define BRIM_C_NOEXCEPT
#endif
extern "C" {
float sinf(float x) BRIM_C_NOEXCEPT {
    return engine::math::Sin(x);
}
float cosf(float x) BRIM_C_NOEXCEPT {
    return engine::math::Cos(x);
}
void sincosf(float x, float* s, float* c) BRIM_C_NOEXCEPT {
    *s = engine::math::Sin(x);
    *c = engine::math::Cos(x);
}
float tanf(float x) BRIM_C_NOEXCEPT {
    return engine::math::Tan(x);
}
float asinf(float x) BRIM_C_NOEXCEPT {
    return engine::math::Asin(x);
}
float acosf(float x) BRIM_C_NOEXCEPT {
    return engine::math::Acos(x);
}
float atanf(float x) BRIM_C_NOEXCEPT {
    return engine::math::Atan(x);
}
float atan2f(float y, float x) BRIM_C_NOEXCEPT {
    return engine::math::Atan2(y, x);
}
}
