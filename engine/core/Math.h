// Vector, rotation and colour types of the runtime, and the scalar helpers the game leans on.
// Axes: X right, Y up, Z forward; a positive turn about Y turns forward towards right.
// Euler angles are degrees, applied Z, then X, then Y, and read back in [0, 360).
#pragma once

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color Lerp(const Color& a, const Color& b, float t);
};

namespace math {

// The trigonometric functions of the game's simulation, computed here rather than by the C library:
// the desktop's and the web build's libraries round many results differently in the last bit, and one
// bit is enough for two runs of the same input to part. These use only IEEE additions,
// multiplications, divisions and square roots in double precision (exact or correctly rounded on
// every platform, and never contracted: the build forbids it), so each platform gets the same bits.
// Accuracy: the float forms are within one rounding of the true value (the double forms within about
// two units of the last place). Angles are in radians.
float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);
float Acos(float x);
float Atan(float x);
float Atan2(float y, float x);
double Sin(double x);
double Cos(double x);
double Atan2(double y, double x);

inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}
// Difference of two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
// Spring-damper smoothing towards target (critically damped), as game code uses for follow cameras.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
float Repeat(float t, float length);
float PingPong(float t, float length);

inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = INFINITY);
inline float Distance(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}
inline float Magnitude(const Vec3& v) {
    return glm::length(v);
}
inline float SqrMagnitude(const Vec3& v) {
    return glm::dot(v, v);
}
Vec3 Normalized(const Vec3& v);  // zero stays zero
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
// Unsigned angle in degrees between two directions.
float Angle(const Vec3& from, const Vec3& to);
// Signed angle in degrees about axis.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);

constexpr Vec3 kForward{0, 0, 1};
constexpr Vec3 kBack{0, 0, -1};
constexpr Vec3 kUp{0, 1, 0};
constexpr Vec3 kDown{0, -1, 0};
constexpr Vec3 kRight{1, 0, 0};
constexpr Vec3 kLeft{-1, 0, 0};
constexpr Vec3 kZero{0, 0, 0};
constexpr Vec3 kOne{1, 1, 1};

// Rotations.
inline Quat Identity() {
    return Quat(1, 0, 0, 0);
}
// Rotation by Euler angles in degrees: Z first, then X, then Y (Ry * Rx * Rz).
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& e) {
    return Euler(e.x, e.y, e.z);
}
// Euler angles of a rotation, each in [0, 360).
Vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation by an angle in radians about a unit axis (no checks).
Quat AngleAxisRadians(float radians, const Vec3& unitAxis);
// The angle in radians a rotation turns by, in [0, 2 pi].
float RotationAngle(const Quat& q);
// Rotation that looks along forward with up as close to upwards as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
Quat Lerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float Angle(const Quat& a, const Quat& b);
inline Quat Inverse(const Quat& q) {
    return glm::inverse(q);
}

}  // namespace math
}  // namespace engine
