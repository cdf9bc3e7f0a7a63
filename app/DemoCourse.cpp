// Reading a test-drive course from its scene, and where a point lies on it.
#include "app/DemoCourse.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brimstack {

using engine::Vec3;

namespace {

Vec3 Flat(Vec3 v) {
    v.y = 0;
    return v;
}

// Consecutive waypoint legs whose headings differ by less than this are one straight (about 0.6°).
constexpr float kSameHeading = 0.99995f;

}  // namespace

float DemoCourse::AlongStraight(const Vec3& p) const {
    return glm::dot(p - straightStart, straightDir);
}

float DemoCourse::OffStraight(const Vec3& p) const {
    Vec3 d = Flat(p - straightStart);
    return glm::length(d - straightDir * glm::dot(d, straightDir));
}

bool DemoCourse::PastBrakePoint(const Vec3& p) const {
    return glm::dot(p - brakePoint, straightDir) > 0;
}

float DemoCourse::LengthToBrakePoint(const Vec3& from) const {
    // The leg nearest to `from`, and the point on it.
    std::size_t leg = 0;
    Vec3 onRoute = route.front();
    float best = std::numeric_limits<float>::max();
    for (std::size_t i = 1; i < route.size(); ++i) {
        Vec3 a = route[i - 1], ab = route[i] - a;
        float t = std::clamp(glm::dot(from - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
        Vec3 q = a + ab * t;
        if (float d = glm::length(from - q); d < best) {
            best = d;
            leg = i;
            onRoute = q;
        }
    }
    // Along the route up to the last straight, then along it to the brake point.
    float length = 0;
    Vec3 at = onRoute;
    for (std::size_t i = leg; i < route.size() && AlongStraight(at) < 0; ++i) {
        length += glm::length(route[i] - at);
        at = route[i];
    }
    return length + std::max(AlongStraight(brakePoint) - std::max(AlongStraight(at), 0.0f), 0.0f);
}

std::optional<DemoCourse> ReadDemoCourse(const engine::Scene& scene, std::string& error) {
    DemoCourse course;
    if (engine::GameObject* wp = scene.Find("Waypoints")) {
        for (engine::Transform* c : wp->transform().children())
            course.route.push_back(c->position());
    }
    if (course.route.size() < 2) {
        error = "the scene has no road: \"Waypoints\" needs at least two children";
        return std::nullopt;
    }
    engine::GameObject* brake = scene.Find("BrakePoint");
    if (!brake) {
        error = "the scene has no \"BrakePoint\"";
        return std::nullopt;
    }
    course.brakePoint = brake->transform().position();

    const std::vector<Vec3>& r = course.route;
    std::size_t start = r.size() - 2;
    Vec3 dir = glm::normalize(Flat(r.back() - r[start]));
    while (start > 0) {
        Vec3 leg = Flat(r[start] - r[start - 1]);
        if (glm::length(leg) <= 0 || glm::dot(glm::normalize(leg), dir) < kSameHeading)
            break;
        --start;
    }
    course.straightStart = r[start];
    course.straightDir = dir;
    return course;
}

}  // namespace brimstack
