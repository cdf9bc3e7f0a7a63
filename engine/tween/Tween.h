// Tweens: values that travel from where they are to where they should be over time, run by the
// runtime's frame in its tween stage (after behaviours, routines and delayed named calls).
//
//   using namespace engine;
//   tween::Move(*transform(), goal, 0.5f).SetEase(tween::Ease::OutQuad).OnComplete([this] { Arrive(); });
//   tween::To([this] { return fill; }, [this](float v) { fill = v; }, 1.0f, 2.0f).BindTo(this);
//   tween::Move(*train, stop, tween::AtSpeed(12)).SetEase(tween::Ease::Linear);  // 12 units a second
//   tween::Rotate(*beacon, {90, 0, 360}, 1, tween::Turn::EulerTo).SetLoops(tween::kForever);
//   tween::NewSequence().Append(a).Join(b).AppendInterval(1).AppendCallback(f).SetLoops(3);
//   tween::DelayedCall(1, [this] { ShowRetry(); }).BindTo(this);   // real time unless told otherwise
//   tween::Shake(*label, tween::Channel::Scale, 0.5f, 1.0f).OnComplete([this] { ResetLabel(); });
//   tween::Kill(*transform());   handle.Kill(/*complete=*/true);   if (handle.IsActive()) ...
//
// The rules:
// - Each Runtime has its own tweens, in its tween module: engine::InstallTweens(rt) installs it. A new
//   Runtime starts with none; making, killing or counting tweens where it is not installed is a
//   ModuleError.
// - A tween advances from the first tween stage after the one of the frame it was made in, by the
//   frame's scaled time (Time::DeltaTime), or by the real frame time with IgnoreTimeScale(). Delayed
//   calls run in real time unless their ignoreTimeScale argument is false.
// - The ease is kDefaultEase (OutQuad) unless set; shakes, punches, delayed calls and sequences are
//   Linear.
// - Start values are read when a tween starts, after its delay: a move queued behind another in a
//   sequence starts where the earlier one ended.
// - Tweens of a Transform are bound to it; BindTo(owner) binds any tween to an object as well. A bound
//   tween whose target or owner is destroyed dies at once and silently (no callbacks), and never touches
//   the dead object. Getter/setter tweens and delayed calls that are not bound outlive scenes: bind them
//   to the behaviour whose members they touch.
// - A handle is a weak reference: an empty or finished handle reads as inactive and every operation on
//   it does nothing.
// - Callbacks: OnBegin once, when the delay is over; OnUpdate after each update that moved the value,
//   the last one included; OnLoopComplete at the end of every cycle, the last one included; OnComplete
//   at the end. Setting one replaces the earlier one. Callbacks may kill tweens (their own included),
//   start new ones and destroy objects.
// - Kill() stops a tween where it is, with no callbacks. Kill(true) jumps to the end of its last cycle
//   (of the current one when it loops forever), runs OnUpdate, OnLoopComplete and OnComplete once (a
//   delayed call's function once), and for a sequence the callbacks still ahead in its current cycle.
// - The delay and the loops are fixed once a tween has started or joined a sequence.
// - Inside a sequence a tween follows the sequence's clock: its own pause and time-scale settings do
//   not apply, endless loops count as one, and a speed-based duration is measured when it is added.
// - A tween of zero length plays a single cycle at its first update, whatever its loops.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Path.h"

#include <concepts>
#include "engine/tween/SmallFunction.h"

#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace engine {

class Runtime;
class Transform;

// Installs the tween module in rt (once; later calls do nothing).
void InstallTweens(Runtime& rt);

namespace tween {

namespace detail {
class Node;
struct Access;
}  // namespace detail

constexpr int kForever = -1;

enum class LoopMode {
    Restart,      // every cycle runs from the start again
    Yoyo,         // every other cycle runs backwards
    Incremental,  // every cycle continues from where the last one ended, adding the same change
};

// How long a tween takes: seconds, or a speed (units per second) from which the duration follows
// once the start value is known.
class Span {
  public:
    template <class N>
    requires std::is_arithmetic_v<N> Span(N seconds) : value_(static_cast<float>(seconds)) {}
    static Span Speed(float unitsPerSecond) {
        Span s(unitsPerSecond);
        s.perSecond_ = true;
        return s;
    }
    float value() const { return value_; }
    bool speedBased() const { return perSecond_; }

  private:
    float value_ = 0;
    bool perSecond_ = false;
};
inline Span AtSpeed(float unitsPerSecond) {
    return Span::Speed(unitsPerSecond);
}

// What every handle offers, whatever it refers to.
class Handle {
  public:
    bool IsActive() const;
    bool IsPaused() const;
    // Cycles finished so far.
    int LoopsDone() const;
    void Kill(bool complete = false) const;
    void Pause() const;
    void Resume() const;
    bool operator==(const Handle& other) const;

  protected:
    Handle() = default;
    explicit Handle(std::weak_ptr<detail::Node> node) : node_(std::move(node)) {}
    void SetEaseImpl(Ease ease) const;
    void SetCurveImpl(AnimationCurve curve) const;
    void SetDelayImpl(float seconds) const;
    void SetLoopsImpl(int count, LoopMode mode) const;
    void IgnoreTimeScaleImpl(bool ignore) const;
    void BindToImpl(const Object* owner) const;
    void AsOffsetImpl(bool relative) const;
    void OnBeginImpl(SmallFunction<void()> fn) const;
    void OnUpdateImpl(SmallFunction<void()> fn) const;
    void OnLoopCompleteImpl(SmallFunction<void()> fn) const;
    void OnCompleteImpl(SmallFunction<void()> fn) const;

    std::weak_ptr<detail::Node> node_;
    friend struct detail::Access;
};

// The settings, returning the handle itself so that they chain.
template <class Self>
class Controls : public Handle {
  public:
    Self SetEase(Ease ease) const {
        SetEaseImpl(ease);
        return self();
    }
    // A curve over 0..1 in place of an ease (its values at 0 and 1 are where the tween starts and ends).
    Self SetEase(AnimationCurve curve) const {
        SetCurveImpl(std::move(curve));
        return self();
    }
    Self SetDelay(float seconds) const {
        SetDelayImpl(seconds);
        return self();
    }
    // count: cycles to play (kForever or any negative count: without end; 0 counts as 1).
    Self SetLoops(int count, LoopMode mode = LoopMode::Restart) const {
        SetLoopsImpl(count, mode);
        return self();
    }
    Self IgnoreTimeScale(bool ignore = true) const {
        IgnoreTimeScaleImpl(ignore);
        return self();
    }
    // The tween dies with owner, silently.
    Self BindTo(const Object* owner) const {
        BindToImpl(owner);
        return self();
    }
    Self BindTo(const Object& owner) const {
        BindToImpl(&owner);
        return self();
    }
    // The end value is read as a change from the start value.
    Self AsOffset(bool relative = true) const {
        AsOffsetImpl(relative);
        return self();
    }
    Self OnBegin(SmallFunction<void()> fn) const {
        OnBeginImpl(std::move(fn));
        return self();
    }
    Self OnUpdate(SmallFunction<void()> fn) const {
        OnUpdateImpl(std::move(fn));
        return self();
    }
    Self OnLoopComplete(SmallFunction<void()> fn) const {
        OnLoopCompleteImpl(std::move(fn));
        return self();
    }
    Self OnComplete(SmallFunction<void()> fn) const {
        OnCompleteImpl(std::move(fn));
        return self();
    }

  protected:
    using Handle::Handle;

  private:
    Self self() const { return static_cast<const Self&>(*this); }
};

class Tween : public Controls<Tween> {
  public:
    Tween() = default;

  private:
    friend struct detail::Access;
    explicit Tween(std::weak_ptr<detail::Node> node) : Controls(std::move(node)) {}
};

// A timeline of tweens and callbacks, played as one tween. Build it before its first update; a tween
// added to it must be fresh (not started, not in another sequence). It loops Restart (each cycle puts
// the timeline back to its start state first) or Yoyo (every other cycle plays backwards, its
// callbacks running as the playhead passes them); Incremental plays as Restart.
class Sequence : public Controls<Sequence> {
  public:
    Sequence() = default;
    // At the end of the timeline.
    Sequence Append(const Handle& t) const;
    // At the same time as the tween appended, joined or inserted last.
    Sequence Join(const Handle& t) const;
    Sequence Insert(float atSeconds, const Handle& t) const;
    Sequence AppendInterval(float seconds) const;
    Sequence AppendCallback(SmallFunction<void()> fn) const;
    Sequence InsertCallback(float atSeconds, SmallFunction<void()> fn) const;
    // Length of one cycle.
    float Duration() const;
    operator Tween() const;

  private:
    friend struct detail::Access;
    explicit Sequence(std::weak_ptr<detail::Node> node) : Controls(std::move(node)) {}
};

template <class T>
concept Tweenable = std::same_as<T, float> || std::same_as<T, Vec2> || std::same_as<T, Vec3> ||
    std::same_as<T, Vec4> || std::same_as<T, Color> || std::same_as<T, Quat>;

namespace detail {
template <class T>
Tween MakeValue(SmallFunction<T()> get, SmallFunction<void(const T&)> set, const T* from, const T& to,
                Span span);
}  // namespace detail

// A plain value through a getter and a setter: float, Vec2, Vec3, Vec4, Color or Quat (slerped).
template <class Get, class Set>
Tween To(Get&& get, Set&& set, std::decay_t<std::invoke_result_t<Get&>> end, Span span) {
    using T = std::decay_t<std::invoke_result_t<Get&>>;
    static_assert(Tweenable<T>, "tween::To takes float, Vec2, Vec3, Vec4, Color or Quat values");
    return detail::MakeValue<T>(SmallFunction<T()>(std::forward<Get>(get)),
                                SmallFunction<void(const T&)>(std::forward<Set>(set)), nullptr, end, span);
}
// The same from a given start value (written at the start, after the delay).
template <Tweenable T, class Set>
Tween FromTo(Set&& set, T start, T end, Span span) {
    return detail::MakeValue<T>(SmallFunction<T()>([start] { return start; }),
                                SmallFunction<void(const T&)>(std::forward<Set>(set)), &start, end, span);
}
// The alpha of a colour only; the other channels are left as they are each frame.
Tween Fade(SmallFunction<Color()> get, SmallFunction<void(const Color&)> set, float alpha, Span span);

// ---- transforms (all bound to the transform) ----

enum class Axis { X, Y, Z };

enum class Turn {
    Shortest,  // to the rotation the angles describe, the short way round
    EulerTo,   // each angle to the value given, every degree of the way: (0,0,0) to (0,0,360) is a turn
    EulerBy,   // each angle by the amount given, every degree of the way
};

Tween Move(Transform& t, const Vec3& worldPosition, Span span);
Tween MoveLocal(Transform& t, const Vec3& localPosition, Span span);
Tween Rotate(Transform& t, const Vec3& worldEuler, Span span, Turn mode = Turn::Shortest);
Tween Rotate(Transform& t, const Quat& worldRotation, Span span);
Tween RotateLocal(Transform& t, const Vec3& localEuler, Span span, Turn mode = Turn::Shortest);
Tween RotateLocal(Transform& t, const Quat& localRotation, Span span);
// Turns to face worldPoint (measured when the tween starts).
Tween LookAt(Transform& t, const Vec3& worldPoint, Span span, const Vec3& up = math::kUp);
Tween Scale(Transform& t, const Vec3& localScale, Span span);
Tween Scale(Transform& t, float uniformScale, Span span);
Tween ScaleAxis(Transform& t, Axis axis, float value, Span span);

// ---- shakes and punches: they end exactly where they started (local values) ----

enum class Channel { Position, Rotation, Scale };

struct ShakeOptions {
    int vibrato = 10;       // direction changes per second
    float randomness = 90;  // degrees a new direction may stray from the reverse of the last (0..180)
    bool fadeOut = true;    // the swing shrinks to nothing towards the end
    bool snap = false;      // positions are rounded to whole units (not the final one)
};
// strength: the largest swing per axis (units, degrees or scale); a float applies to every axis.
// Axes of zero strength stay still.
Tween Shake(Transform& t, Channel channel, float duration, const Vec3& strength, ShakeOptions options = {});
Tween Shake(Transform& t, Channel channel, float duration, float strength, ShakeOptions options = {});

struct PunchOptions {
    int vibrato = 10;      // swings per second
    float elasticity = 1;  // how far it swings back past the start, relative to the punch (0..1)
};
// A blow along punch (units, degrees or scale) that springs back and settles, shrinking to nothing.
Tween Punch(Transform& t, Channel channel, const Vec3& punch, float duration, PunchOptions options = {});

// ---- paths ----

enum class PathOrient { None, AlongPath };

struct PathOptions {
    PathShape shape = PathShape::CatmullRom;
    int resolution = 10;  // samples per leg to measure it; more gives a more even speed on bends
    bool closed = false;  // back to the first point at the end
    PathOrient orient = PathOrient::None;
    float lookAhead = 0;  // look at the point this fraction of the length ahead; 0: along the path
    bool planar = false;  // turn about `up` only, for things that stay level
    Vec3 up = math::kUp;
    bool fromCurrent = true;  // the path begins where the target is when the tween starts
};

struct Pose {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
};

// World position (and rotation when oriented) along the waypoints; speed-based spans measure the path.
// The waypoints are copied (into the runtime's frame pool, so no heap is taken).
Tween FollowPath(Transform& t, std::span<const Vec3> waypoints, Span span, PathOptions options = {});
// The same for anything with a pose (a kinematic body, say).
Tween FollowPath(SmallFunction<Pose()> get, SmallFunction<void(const Pose&)> set,
                 std::span<const Vec3> waypoints, Span span, PathOptions options = {});

// ---- timers and timelines ----

// Calls fn after seconds; with loops, at the end of every cycle.
Tween DelayedCall(float seconds, SmallFunction<void()> fn, bool ignoreTimeScale = true);
Sequence NewSequence();

// Kills every tween bound to target (for a GameObject, also those of its transform). Returns how many.
int Kill(const Object& target, bool complete = false);
int KillAll(bool complete = false);
bool HasTweens(const Object& target);
// Tweens running on their own (not counting those inside sequences).
int ActiveCount();

}  // namespace tween
}  // namespace engine
