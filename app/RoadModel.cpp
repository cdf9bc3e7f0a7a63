/*
 * Describes the road as a centre line and converts between world points and road coordinates:
 * metres along it and metres to its right. Build fills four arrays that share one index, from a
 * road mesh or else from the checkpoints, and has to run before the queries. Track and Locate go
 * from world to road, PointAt goes back. Distances ignore height.
 */
#include "app/RoadModel.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/manager/CheckPoint.h"
#include "game/manager/LevelManager.h"

#include <algorithm>
#include <cmath>

namespace brimstack {

using engine::Vec3;

namespace {
// A road cross-section is narrower than this only when the mesh is not made of edge pairs.
constexpr float kMinWidth = 2.0f;
// How far a tracked point may be from the answer near the last one before the whole road is searched.
constexpr float kLostDistance = 20.0f;
// Half width assumed when the road comes from checkpoints.
constexpr float kCheckpointHalfWidth = 5.0f;

Vec3 Flat(Vec3 v) {
    v.y = 0;
    return v;
}
}  // namespace

bool RoadModel::Build() {
    centre_.clear();
    right_.clear();
    halfWidth_.clear();
    dist_.clear();
    track_ = 0;
    for (engine::GameObject* road : engine::FindObjectsWithTag("Road")) {
        auto* collider = road->GetComponent<engine::MeshCollider>();
        engine::Mesh* mesh = collider ? collider->sharedMesh() : nullptr;
        if (!mesh || mesh->vertexCount() < 4 || mesh->vertexCount() % 2)
            continue;
        const auto& v = mesh->vertices();
        // Vertices are read as left and right edge pairs in world space. The first narrow pair
        // ends the reading, but the pairs before it are kept.
        for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
            Vec3 l = road->transform().TransformPoint(v[k]);
            Vec3 r = road->transform().TransformPoint(v[k + 1]);
            float w = engine::math::Distance(Flat(l), Flat(r));
            if (w < kMinWidth)
                break;
            centre_.push_back((l + r) * 0.5f);
            right_.push_back(engine::math::Normalized(Flat(r - l)));
            halfWidth_.push_back(w * 0.5f);
        }
        if (centre_.size() >= 2)
            break;
        // Drops a lone point, so that two roads never mix and the fallback below starts empty.
        centre_.clear();
        right_.clear();
        halfWidth_.clear();
    }
    if (centre_.size() < 2) {
        // No usable road mesh: the checkpoints are the centre line.
        if (auto* lm = Wrenfold::Brimstack::Manager::LevelManager::Instance()) {
            for (const auto& c : lm->checkPoints) {
                if (c)
                    centre_.push_back(c->transform()->position());
            }
        }
        for (std::size_t i = 0; i < centre_.size(); ++i) {
            // The heading runs from the previous point to the next, or one-sided at the ends.
            // Heading +z gives a right of +x, which PlaceOf turns back.
            Vec3 fwd = centre_[std::min(i + 1, centre_.size() - 1)] - centre_[i == 0 ? 0 : i - 1];
            right_.push_back(engine::math::Normalized(Vec3(fwd.z, 0, -fwd.x)));
            halfWidth_.push_back(kCheckpointHalfWidth);
        }
    }
    dist_.assign(centre_.size(), 0.0f);
    for (std::size_t i = 1; i < centre_.size(); ++i)
        dist_[i] = dist_[i - 1] + engine::math::Distance(Flat(centre_[i]), Flat(centre_[i - 1]));
    return !empty();
}

// Searches from `from` up to but not including `to`; the first of equally near points wins.
std::size_t RoadModel::Nearest(const Vec3& p, std::size_t from, std::size_t to) const {
    std::size_t best = from;
    float bestD = 1e30f;
    for (std::size_t i = from; i < to; ++i) {
        float d = engine::math::SqrMagnitude(Flat(centre_[i] - p));
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Projects onto the road's direction at point i: with right +x and a centre at z 50 that is 50 m
// along, a point at x 2, z 53 gives 53 along and 2 lateral.
RoadModel::Place RoadModel::PlaceOf(const Vec3& p, std::size_t i) const {
    Vec3 d = Flat(p - centre_[i]);
    Vec3 fwd(-right_[i].z, 0, right_[i].x);  // a quarter turn left of right
    return {dist_[i] + glm::dot(d, fwd), glm::dot(d, right_[i]), halfWidth_[i]};
}

// Searches only near the last answer, which keeps to the same stretch where the road passes close
// to itself: hint 25 covers points 15 to 84. The hint must belong to this road; start with 0.
RoadModel::Place RoadModel::Track(const Vec3& p, std::size_t& hint) const {
    if (empty())
        return {};
    std::size_t from = hint > 10 ? hint - 10 : 0;
    std::size_t to = std::min(centre_.size(), hint + 60);
    std::size_t i = Nearest(p, from, to);
    if (engine::math::Distance(Flat(centre_[i]), Flat(p)) > kLostDistance)
        i = Nearest(p, 0, centre_.size());  // a respawn put it elsewhere
    hint = i;
    return PlaceOf(p, i);
}

RoadModel::Place RoadModel::Locate(const Vec3& p) const {
    if (empty())
        return {};
    return PlaceOf(p, Nearest(p, 0, centre_.size()));
}

Vec3 RoadModel::PointAt(float along, float lateral) const {
    if (empty())
        return Vec3(0.0f);
    along = std::clamp(along, 0.0f, dist_.back());
    std::size_t k =
        static_cast<std::size_t>(std::upper_bound(dist_.begin(), dist_.end(), along) - dist_.begin());
    // Keeps a segment on both sides of k at either end. With distances 0, 10 and 25, 16 along
    // gives k 2 and t 0.4.
    k = std::clamp<std::size_t>(k, 1, centre_.size() - 1);
    float span = dist_[k] - dist_[k - 1];
    float t = span > 0 ? (along - dist_[k - 1]) / span : 0.0f;
    Vec3 c = engine::math::Lerp(centre_[k - 1], centre_[k], t);
    // Blending two unit vectors shortens them in a bend, so the result is normalised to keep
    // `lateral` in metres.
    Vec3 r = engine::math::Normalized(engine::math::Lerp(right_[k - 1], right_[k], t));
    return c + r * lateral;
}

}  // namespace brimstack
