/*
 * Implements the stateless scalar, vector, colour and rotation helpers. The angle helpers take and
 * return degrees and rest on Repeat, which wraps a value into one period; DeltaAngle uses it to
 * find the shorter way round. Directions pass through Normalized, whose zero result for tiny input
 * is what the rotation builders test before they fall back to identity.
 */
#include "engine/core/Math.h"

namespace engine {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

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
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    float c = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * kRad2Deg;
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
    return glm::angleAxis(degrees * kDeg2Rad, n);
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
    float x = std::asin(sinX);
    float y, z;
    // With x at a quarter turn up or down, y and z turn about the same line and cannot be told
    // apart.
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into y.
        y = std::atan2(-m[0][2], m[0][0]);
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
    return glm::normalize(glm::slerp(a, b, t));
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
    // The dot product is the cosine of half the angle, hence the doubling. Angles below roughly
    // 0.16 degrees read as 0, which makes RotateTowards return its goal exactly.
    return d > 0.999999f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f)
        return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace math
}  // namespace engine
