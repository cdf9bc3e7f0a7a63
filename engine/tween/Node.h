// Inside the tween library: the node every handle points at, the sequence node and the value node
// template. Not for game code.
#pragma once

#include "engine/core/FramePool.h"
#include "engine/tween/Tween.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::tween::detail {

// A node and its shared count in one block of the runtime's pool: a tween made in play takes no heap.
template <class N, class... A>
std::shared_ptr<N> NewNode(A&&... args) {
    return std::allocate_shared<N>(PoolAllocator<N>{}, std::forward<A>(args)...);
}

// Slack for comparing accumulated frame times with durations: 60 frames of 1/60 s make one second.
constexpr double kTimeEpsilon = 1e-7;
// Cycles shorter than this play at once.
constexpr double kMinCycle = 1e-6;

class Node : public std::enable_shared_from_this<Node> {
  public:
    virtual ~Node() = default;

    // Hot fields first: the tween stage reads them for every tween every frame.
    bool killed = false;
    bool completed = false;
    bool nested = false;  // owned by a sequence
    bool paused = false;
    bool begun = false;
    bool startFired = false;
    bool ignoreTimeScale = false;
    bool speedBased = false;
    double time = 0;  // local time, delay included
    double delay = 0;
    double duration = 0;  // one cycle; filled in from the speed when speed-based
    std::int64_t cyclesDone = 0;
    int loops = 1;  // negative: without end
    LoopMode loopMode = LoopMode::Restart;
    Ease ease = kDefaultEase;
    std::uint64_t bornFrame = 0;
    std::shared_ptr<ObjectSlot> target;  // the object the tween writes, if any
    std::shared_ptr<ObjectSlot> owner;   // BindTo

    // Colder settings.
    float speed = 0;
    bool relative = false;
    std::shared_ptr<const AnimationCurve> curve;
    std::weak_ptr<Node> parent;
    SmallFunction<void()> onBegin, onUpdate, onLoopComplete, onComplete;

    bool Alive() const;
    bool Finished() const { return killed || completed; }
    bool IsActive() const;
    bool Matches(const ObjectSlot* slot) const;
    // Timing is fixed once the tween started or joined a sequence.
    bool TimingLocked() const { return begun || nested; }

    // One cycle's length, measuring a speed-based tween from the current values if it has not begun.
    double CycleLength();
    // Delay plus every cycle (an endless tween counts one cycle).
    double TotalSpan();

    // Forward to local time `to`, writing values and running callbacks when fire is set.
    void Advance(double to, bool fire);
    // Writes the state at local time `to` with no callbacks (sequences rewinding or playing backwards).
    void Seek(double to);
    // Back to the state before the first cycle, for a sequence starting a new cycle.
    void Rewind();
    // Kill(complete).
    void Kill(bool complete);

    // Kills matching tweens inside this one (sequences); returns how many.
    virtual int KillInside(const ObjectSlot* a, const ObjectSlot* b, bool complete);
    // Whether a live tween inside this one (sequences) matches.
    virtual bool HasInside(const ObjectSlot*, const ObjectSlot*) const { return false; }
    virtual bool IsSequence() const { return false; }

  protected:
    // Reads start values (when the delay is over).
    virtual void Begin() {}
    // Distance covered, for speed-based durations: after Begin, and before it from the current values.
    virtual double Distance() { return 0; }
    virtual double PeekDistance() { return 0; }
    // Writes the state at a fraction of cycle `cycle`.
    virtual void Render(double fraction, std::int64_t cycle, bool fire) = 0;
    // At the end of each cycle, before OnLoopComplete (delayed calls call their function here).
    virtual void CycleEnded() {}

    // The eased fraction, run backwards on the odd cycles of a yoyo.
    double Eased(double fraction, std::int64_t cycle) const;
    std::int64_t Increment(std::int64_t cycle) const { return loopMode == LoopMode::Incremental ? cycle : 0; }

  private:
    bool Start(bool fire);
    bool SafeRender(double fraction, std::int64_t cycle, bool fire);
    // Ends the tween after cycle `cycle` (already rendered): OnUpdate, the cycle end, OnComplete.
    // The end of one cycle: the node's own hook, then the loop callback; false once killed.
    bool EndCycle();
    void Conclude(std::int64_t cycle, bool fire);
};

class SequenceNode final : public Node {
  public:
    struct Item {
        double at = 0;
        std::shared_ptr<Node> node;  // a tween, or
        SmallFunction<void()> fn;    // a callback
        double span = 0;
        bool fired = false;
    };

    SequenceNode() { ease = Ease::Linear; }
    bool Add(double at, const std::shared_ptr<Node>& child, const char* what);
    bool AddCallback(double at, SmallFunction<void()> fn);
    bool Extend(double seconds);
    bool IsSequence() const override { return true; }
    int KillInside(const ObjectSlot* a, const ObjectSlot* b, bool complete) override;
    bool HasInside(const ObjectSlot* a, const ObjectSlot* b) const override;

    double length = 0;
    double lastStart = 0;

  protected:
    void Begin() override;
    void Render(double fraction, std::int64_t cycle, bool fire) override;

  private:
    bool Editable(const char* what) const;
    void Order();
    void RoomForOrder();
    void StartCycle(std::int64_t cycle);

    // From the runtime's pool, as the node itself: a sequence made in play takes no heap.
    template <class T>
    using List = std::vector<T, PoolAllocator<T>>;
    List<Item> items_;
    List<std::size_t> forward_;   // by start time, then insertion
    List<std::size_t> backward_;  // by end time, latest first
    std::int64_t cycle_ = -1;
};

// Arithmetic of the value types. Lerp lands exactly on its ends at 0 and 1 and extrapolates beyond
// them (overshooting eases).
template <class T>
struct Values;

template <class T>
struct VectorValues {
    static T Lerp(const T& a, const T& b, float t) {
        if (t == 0.0f)
            return a;
        if (t == 1.0f)
            return b;
        return a + (b - a) * t;
    }
    static T Add(const T& a, const T& delta) { return a + delta; }
    static T Shift(const T& v, const T& s, const T& e, std::int64_t k) {
        return v + (e - s) * static_cast<float>(k);
    }
    static double Distance(const T& a, const T& b) { return glm::length(b - a); }
};
template <>
struct Values<float> {
    static float Lerp(float a, float b, float t) {
        if (t == 0.0f)
            return a;
        if (t == 1.0f)
            return b;
        return a + (b - a) * t;
    }
    static float Add(float a, float delta) { return a + delta; }
    static float Shift(float v, float s, float e, std::int64_t k) {
        return v + (e - s) * static_cast<float>(k);
    }
    static double Distance(float a, float b) { return std::abs(static_cast<double>(b) - a); }
};
template <>
struct Values<Vec2> : VectorValues<Vec2> {};
template <>
struct Values<Vec3> : VectorValues<Vec3> {};
template <>
struct Values<Vec4> : VectorValues<Vec4> {};
template <>
struct Values<Color> {
    static Vec4 V(const Color& c) { return {c.r, c.g, c.b, c.a}; }
    static Color C(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
    static Color Lerp(const Color& a, const Color& b, float t) {
        return C(VectorValues<Vec4>::Lerp(V(a), V(b), t));
    }
    static Color Add(const Color& a, const Color& d) { return C(V(a) + V(d)); }
    static Color Shift(const Color& v, const Color& s, const Color& e, std::int64_t k) {
        return C(VectorValues<Vec4>::Shift(V(v), V(s), V(e), k));
    }
    static double Distance(const Color& a, const Color& b) { return glm::length(V(b) - V(a)); }
};
// Rotations slerp the short way; a relative end turns the start by it (start * delta).
template <>
struct Values<Quat> {
    static Quat Lerp(const Quat& a, const Quat& b, float t) {
        if (t == 0.0f)
            return a;
        if (t == 1.0f)
            return b;
        return math::SlerpUnclamped(a, b, t);
    }
    static Quat Add(const Quat& a, const Quat& delta) { return a * delta; }
    static Quat Shift(const Quat& v, const Quat& s, const Quat& e, std::int64_t k) {
        Quat d = e * glm::inverse(s);
        float angle = math::RotationAngle(d);
        if (!(angle > 1e-6f))
            return v;
        return math::AngleAxisRadians(angle * static_cast<float>(k), glm::axis(d)) * v;
    }
    static double Distance(const Quat& a, const Quat& b) { return math::Angle(a, b); }
};

template <class T>
class ValueNode : public Node {
  public:
    SmallFunction<T()> get;
    SmallFunction<void(const T&)> set;
    T start{};
    T end{};
    T endInput{};
    bool hasFrom = false;
    SmallFunction<T(const T&)> resolveEnd;  // end computed from the start (look-at)

  protected:
    void Begin() override {
        if (!hasFrom)
            start = get();
        end = Resolve(start);
    }
    double Distance() override { return Values<T>::Distance(start, end); }
    double PeekDistance() override {
        T s = hasFrom ? start : get();
        return Values<T>::Distance(s, Resolve(s));
    }
    void Render(double fraction, std::int64_t cycle, bool) override {
        T v = Values<T>::Lerp(start, end, static_cast<float>(Eased(fraction, cycle)));
        std::int64_t k = Increment(cycle);
        if (k != 0)
            v = Values<T>::Shift(v, start, end, k);
        set(v);
    }

  private:
    T Resolve(const T& s) const {
        if (resolveEnd)
            return resolveEnd(s);
        return relative ? Values<T>::Add(s, endInput) : endInput;
    }
};

// Registers a new node with the current runtime's tween module and returns its handle.
Tween Register(const std::shared_ptr<Node>& node);

struct Access {
    static std::shared_ptr<Node> NodeOf(const Handle& h) { return h.node_.lock(); }
    static Tween MakeTween(const std::shared_ptr<Node>& n) { return Tween(n); }
    static Sequence MakeSequence(const std::shared_ptr<Node>& n) { return Sequence(n); }
};

}  // namespace engine::tween::detail
