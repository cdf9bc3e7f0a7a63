// Curve evaluation for waypoint paths, and the length table that turns a fraction of the length into
// a point on the curve (so that tweens along a path keep an even speed).
#include "engine/tween/Path.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {

WaypointPath::WaypointPath(PathPoints points, PathShape shape, bool closed, int resolution)
    : points_(std::move(points)),
      shape_(shape),
      closed_(closed && points_.size() > 2),
      resolution_(std::max(1, resolution)) {
    int legs = legCount();
    cumulative_.assign(static_cast<std::size_t>(legs * resolution_ + 1), 0.0f);
    Vec3 prev = points_.empty() ? Vec3(0.0f) : points_.front();
    float total = 0;
    for (int i = 0; i < legs; ++i) {
        for (int s = 1; s <= resolution_; ++s) {
            Vec3 p = Leg(i, static_cast<float>(s) / static_cast<float>(resolution_));
            total += glm::length(p - prev);
            prev = p;
            cumulative_[static_cast<std::size_t>(i * resolution_ + s)] = total;
        }
    }
    length_ = total;
}

int WaypointPath::legCount() const {
    int n = static_cast<int>(points_.size());
    if (n < 2)
        return 0;
    return closed_ ? n : n - 1;
}

const Vec3& WaypointPath::P(int i) const {
    int n = static_cast<int>(points_.size());
    return points_[static_cast<std::size_t>(((i % n) + n) % n)];
}

Vec3 WaypointPath::Control(int i) const {
    int n = static_cast<int>(points_.size());
    if (closed_ || (i >= 0 && i < n))
        return P(i);
    // Mirror the neighbour so that the curve leaves the first point and reaches the last one heading
    // along the first and last legs.
    if (i < 0)
        return 2.0f * points_[0] - points_[1];
    return 2.0f * points_[static_cast<std::size_t>(n - 1)] - points_[static_cast<std::size_t>(n - 2)];
}

namespace {

// Knot spacing of the centripetal form: the square root of the distance, kept above zero so that
// repeated points do not divide by zero.
float Knot(const Vec3& a, const Vec3& b) {
    return std::max(1e-4f, std::sqrt(glm::length(b - a)));
}

}  // namespace

Vec3 WaypointPath::Leg(int i, float u) const {
    Vec3 p1 = P(i), p2 = P(i + 1);
    if (u <= 0.0f)
        return p1;
    if (u >= 1.0f)
        return p2;
    if (shape_ == PathShape::Linear)
        return p1 + (p2 - p1) * u;
    // Centripetal Catmull-Rom (Barry and Goldman's pyramid): unlike the uniform form it neither
    // overshoots nor loops between unevenly spaced waypoints.
    Vec3 p0 = Control(i - 1), p3 = Control(i + 2);
    float t0 = 0.0f;
    float t1 = t0 + Knot(p0, p1);
    float t2 = t1 + Knot(p1, p2);
    float t3 = t2 + Knot(p2, p3);
    float t = t1 + (t2 - t1) * u;
    Vec3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
    Vec3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
    Vec3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
    Vec3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
    Vec3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
    return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

Vec3 WaypointPath::LegDerivative(int i, float u) const {
    if (shape_ == PathShape::Linear)
        return P(i + 1) - P(i);
    // A central difference, one-sided at the ends of the leg.
    constexpr float h = 1e-3f;
    float lo = std::max(0.0f, u - h), hi = std::min(1.0f, u + h);
    auto at = [this, i](float v) {
        Vec3 p1 = P(i), p2 = P(i + 1);
        if (v <= 0.0f)
            return p1;
        if (v >= 1.0f)
            return p2;
        return Leg(i, v);
    };
    return (at(hi) - at(lo)) / (hi - lo);
}

void WaypointPath::Locate(float distance, int& leg, float& u) const {
    int legs = legCount();
    if (distance <= 0.0f) {
        leg = 0;
        u = 0.0f;
        return;
    }
    if (distance >= length_) {
        leg = legs - 1;
        u = 1.0f;
        return;
    }
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), distance);
    std::size_t hi = static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - cumulative_.begin()));
    std::size_t lo = hi - 1;
    float span = cumulative_[hi] - cumulative_[lo];
    float within = span > 0.0f ? (distance - cumulative_[lo]) / span : 0.0f;
    float sample = static_cast<float>(lo) + within;
    leg = std::min(legs - 1, static_cast<int>(lo) / resolution_);
    u = (sample - static_cast<float>(leg * resolution_)) / static_cast<float>(resolution_);
    u = std::clamp(u, 0.0f, 1.0f);
}

Vec3 WaypointPath::PointAt(float fraction) const {
    if (points_.empty())
        return Vec3(0.0f);
    if (legCount() == 0)
        return points_.front();
    if (closed_) {
        fraction -= std::floor(fraction);
    } else {
        if (fraction <= 0.0f)
            return points_.front();
        if (fraction >= 1.0f)
            return points_.back();
    }
    int leg;
    float u;
    Locate(fraction * length_, leg, u);
    return Leg(leg, u);
}

Vec3 WaypointPath::DirectionAt(float fraction) const {
    if (legCount() == 0)
        return Vec3(0.0f);
    if (closed_) {
        fraction -= std::floor(fraction);
    } else {
        fraction = std::clamp(fraction, 0.0f, 1.0f);
    }
    int leg;
    float u;
    Locate(fraction * length_, leg, u);
    Vec3 d = LegDerivative(leg, u);
    if (glm::dot(d, d) < 1e-12f)
        d = P(leg + 1) - P(leg);  // a leg between equal points
    return math::Normalized(d);
}

}  // namespace engine::tween
