// Animation curves: keys with tangents, evaluated by cubic Hermite segments. Outside the keys the
// curve holds the first and last values.
#pragma once

#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    void AddKey(const Keyframe& key);
    bool operator==(const AnimationCurve&) const = default;

  private:
    std::vector<Keyframe> keys_;  // sorted by time
};

inline bool operator==(const Keyframe& a, const Keyframe& b) {
    return a.time == b.time && a.value == b.value && a.inTangent == b.inTangent &&
           a.outTangent == b.outTangent;
}

}  // namespace engine
