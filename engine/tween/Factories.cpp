// The tweens game code makes: transforms (move, rotate, look-at, scale), alpha fades, shakes and
// punches that settle back where they began, paths through waypoints, and delayed calls.
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine::tween {

using detail::Node;
using detail::ValueNode;

namespace {

// Sets either a speed or a duration, never both. A negative duration becomes 0, while a speed is
// stored as given.
void SetSpan(Node& n, Span span) {
    if (span.speedBased()) {
        n.speedBased = true;
        n.speed = span.value();
    } else {
        n.duration = std::max(0.0f, span.value());
    }
}

// Shared by the transform tweens that have a fixed end value. The node is filled in completely,
// span included, before Register receives it. The getter and setter reach the transform through a
// raw pointer, and its slot is recorded as the tween's target.
template <class T>
Tween TransformValue(Transform& t, SmallFunction<T()> get, SmallFunction<void(const T&)> set, const T& end,
                     Span span) {
    auto n = detail::NewNode<ValueNode<T>>();
    n->get = std::move(get);
    n->set = std::move(set);
    n->endInput = end;
    n->end = end;
    n->target = t.Slot();
    SetSpan(*n, span);
    return detail::Register(n);
}

// Euler angles tweened one by one, so that 360 is a whole turn and not the same as 0.
Tween EulerTween(Transform& t, const Vec3& euler, Span span, Turn mode, bool local) {
    Transform* tr = &t;
    // Getter and setter are chosen by the same flag, so the tween reads and writes in one space.
    // The explicit SmallFunction types are needed because two lambdas have no common type for the
    // conditional.
    SmallFunction<Vec3()> get = local ? SmallFunction<Vec3()>([tr] { return tr->localEulerAngles(); })
                                      : SmallFunction<Vec3()>([tr] { return tr->eulerAngles(); });
    SmallFunction<void(const Vec3&)> set =
        local ? SmallFunction<void(const Vec3&)>([tr](const Vec3& e) { tr->SetLocalEulerAngles(e); })
              : SmallFunction<void(const Vec3&)>([tr](const Vec3& e) { tr->SetEulerAngles(e); });
    Tween h = TransformValue<Vec3>(t, std::move(get), std::move(set), euler, span);
    // Only EulerBy treats the angles as an amount to turn by; otherwise they stay the end value as
    // passed.
    if (mode == Turn::EulerBy)
        h.AsOffset();
    return h;
}

Tween QuatTween(Transform& t, const Quat& q, Span span, bool local) {
    Transform* tr = &t;
    if (local) {
        return TransformValue<Quat>(
            t, [tr] { return tr->localRotation(); }, [tr](const Quat& v) { tr->SetLocalRotation(v); }, q,
            span);
    }
    return TransformValue<Quat>(
        t, [tr] { return tr->rotation(); }, [tr](const Quat& v) { tr->SetRotation(v); }, q, span);
}

}  // namespace

// ------------------------------------------------------------------ transforms

Tween Move(Transform& t, const Vec3& worldPosition, Span span) {
    Transform* tr = &t;
    return TransformValue<Vec3>(
        t, [tr] { return tr->position(); }, [tr](const Vec3& p) { tr->SetPosition(p); }, worldPosition, span);
}

Tween MoveLocal(Transform& t, const Vec3& localPosition, Span span) {
    Transform* tr = &t;
    return TransformValue<Vec3>(
        t, [tr] { return tr->localPosition(); }, [tr](const Vec3& p) { tr->SetLocalPosition(p); },
        localPosition, span);
}

Tween Rotate(Transform& t, const Vec3& worldEuler, Span span, Turn mode) {
    // Converting to a quaternion drops whole turns: 350 degrees about an axis becomes the same
    // orientation as -10. The Euler modes keep the numbers apart.
    if (mode == Turn::Shortest)
        return QuatTween(t, math::Euler(worldEuler), span, false);
    return EulerTween(t, worldEuler, span, mode, false);
}

Tween Rotate(Transform& t, const Quat& worldRotation, Span span) {
    return QuatTween(t, worldRotation, span, false);
}

Tween RotateLocal(Transform& t, const Vec3& localEuler, Span span, Turn mode) {
    if (mode == Turn::Shortest)
        return QuatTween(t, math::Euler(localEuler), span, true);
    return EulerTween(t, localEuler, span, mode, true);
}

Tween RotateLocal(Transform& t, const Quat& localRotation, Span span) {
    return QuatTween(t, localRotation, span, true);
}

Tween LookAt(Transform& t, const Vec3& worldPoint, Span span, const Vec3& up) {
    Transform* tr = &t;
    auto n = detail::NewNode<ValueNode<Quat>>();
    n->get = [tr] { return tr->rotation(); };
    n->set = [tr](const Quat& q) { tr->SetRotation(q); };
    // The direction is worked out when the node calls this, from the transform's position at that
    // moment, so movement between creating the tween and that call is taken into account. The
    // world point itself is fixed at creation.
    n->resolveEnd = [tr, worldPoint, up](const Quat& start) {
        Vec3 dir = worldPoint - tr->position();
        // Closer than 1e-6 units there is no usable direction to look along, so the start rotation
        // is also the end.
        return glm::dot(dir, dir) < 1e-12f ? start : math::LookRotation(dir, up);
    };
    n->target = t.Slot();
    SetSpan(*n, span);
    return detail::Register(n);
}

Tween Scale(Transform& t, const Vec3& localScale, Span span) {
    Transform* tr = &t;
    return TransformValue<Vec3>(
        t, [tr] { return tr->localScale(); }, [tr](const Vec3& s) { tr->SetLocalScale(s); }, localScale,
        span);
}

Tween Scale(Transform& t, float uniformScale, Span span) {
    return Scale(t, Vec3(uniformScale), span);
}

Tween ScaleAxis(Transform& t, Axis axis, float value, Span span) {
    Transform* tr = &t;
    // The axis value is used directly as a vector index, so the enumerators of Axis must stay in
    // step with x, y, z as 0, 1, 2.
    const int i = static_cast<int>(axis);
    return TransformValue<float>(
        t, [tr, i] { return tr->localScale()[i]; },
        [tr, i](const float& v) {
            // Reads the whole scale afresh on each write and replaces one component, so tweens on
            // the other axes can run at the same time without undoing each other.
            Vec3 s = tr->localScale();
            s[i] = v;
            tr->SetLocalScale(s);
        },
        value, span);
}

namespace {

// An alpha tween over a colour's getter and setter, kept in the node so that its own getter and
// setter refer to them by the node's address alone.
class AlphaNode final : public ValueNode<float> {
  public:
    AlphaNode(SmallFunction<Color()> get, SmallFunction<void(const Color&)> set)
        : colorGet_(std::move(get)), colorSet_(std::move(set)) {
        // `this->` is required: the constructor's parameters hide the members of the same name and
        // have already been moved from.
        this->get = [this] { return colorGet_().a; };
        this->set = [this](const float& a) {
            // The colour is read again for each write, so changes made elsewhere to red, green and
            // blue survive the fade.
            Color c = colorGet_();
            c.a = a;
            colorSet_(c);
        };
    }
    // The getter and setter capture this node's address; a copy would go on using the colour
    // functions of the node it was copied from.
    AlphaNode(const AlphaNode&) = delete;
    AlphaNode& operator=(const AlphaNode&) = delete;

  private:
    SmallFunction<Color()> colorGet_;
    SmallFunction<void(const Color&)> colorSet_;
};

}  // namespace

// Only functions are passed in, so no target is recorded here, unlike in the transform tweens.
Tween Fade(SmallFunction<Color()> get, SmallFunction<void(const Color&)> set, float alpha, Span span) {
    auto n = detail::NewNode<AlphaNode>(std::move(get), std::move(set));
    n->endInput = alpha;
    n->end = alpha;
    SetSpan(*n, span);
    return detail::Register(n);
}

// ------------------------------------------------------------------ shakes and punches

namespace {

// Writes an offset from the start value onto the transform; the zero offset writes the start itself.
class OffsetNode : public Node {
  public:
    OffsetNode(Transform& t, Channel channel) : tr_(&t), channel_(channel) { ease = Ease::Linear; }

  protected:
    // Takes the start values that Write adds to. Since each write starts from these and not from
    // the current value, offsets never pile up and rounding does not drift.
    void Begin() override {
        startVec_ = channel_ == Channel::Position ? tr_->localPosition() : tr_->localScale();
        startRot_ = tr_->localRotation();
    }
    void Write(const Vec3& offset, bool snap) {
        // An exact comparison is enough, because the derived nodes pass a literal zero vector for
        // the ends. Rest then puts back the stored start unrounded: with snap, a start of 1.3
        // returns to 1.3, not to 1.
        const bool rest = offset == Vec3(0.0f);
        switch (channel_) {
            case Channel::Position: {
                Vec3 p = startVec_ + offset;
                if (snap && !rest)
                    p = glm::round(p);
                tr_->SetLocalPosition(rest ? startVec_ : p);
                break;
            }
            case Channel::Rotation:
                // The offset is multiplied on the right, so it turns about the axes of the start
                // rotation and not those of the parent.
                tr_->SetLocalRotation(rest ? startRot_ : startRot_ * math::Euler(offset));
                break;
            case Channel::Scale:
                tr_->SetLocalScale(rest ? startVec_ : startVec_ + offset);
                break;
        }
    }
    float Duration() const { return static_cast<float>(duration); }

  private:
    Transform* tr_;
    Channel channel_;
    Vec3 startVec_{0.0f};
    Quat startRot_{1, 0, 0, 0};
};

// A run of points, each a swing away from the start in a direction that turns back on the previous
// one (within `randomness` degrees), linked by straight lines and closed by a return to zero.
class ShakeNode final : public OffsetNode {
  public:
    ShakeNode(Transform& t, Channel channel, const Vec3& strength, ShakeOptions o)
        : OffsetNode(t, channel), strength_(strength), options_(o) {}
    // Room for the points of the shake as long as it is now, so beginning it allocates nothing: most
    // shakes fit in the node itself; a longer one takes its room from the heap here.
    void Reserve() { points_.Reserve(static_cast<std::size_t>(PointCount() + 2)); }

  protected:
    // The start has to be captured first and the points drawn after it. Every Begin draws a new
    // random set, while the cycles rendered in between share one.
    void Begin() override {
        OffsetNode::Begin();
        BuildPoints();
    }
    void Render(double fraction, std::int64_t cycle, bool) override {
        float e = static_cast<float>(Eased(fraction, cycle));
        Write(Sample(e), options_.snap);
    }

  private:
    int PointCount() {
        // Vibrato is swings per second: 10 over 0.5 seconds gives 5 points. A negative vibrato
        // counts as 0, and at least one point remains however short the shake is.
        return std::max(1, static_cast<int>(std::lround(std::max(0, options_.vibrato) * Duration())));
    }
    void BuildPoints() {
        int n = PointCount();
        float randomness = std::clamp(options_.randomness, 0.0f, 180.0f);
        int axes[3];
        int dims = 0;
        for (int i = 0; i < 3; ++i) {
            // Collects only the axes that have strength, so that a shake along one or two axes
            // gets full-length directions there instead of a shortened projection of a 3D one.
            if (strength_[i] != 0.0f)
                axes[dims++] = i;
        }
        // The two extra entries, first and last, stay zero so the shake leaves from rest and
        // returns to it. Five swings make seven points and six segments.
        points_.Assign(static_cast<std::size_t>(n + 2));
        if (dims == 0)
            return;
        Vec3 dir(0.0f);
        float angle = 0;  // the direction in two dimensions
        for (int i = 1; i <= n; ++i) {
            if (dims == 1) {
                float sign;
                if (i == 1) {
                    sign = Random::Value() < 0.5f ? -1.0f : 1.0f;
                } else {
                    float turn = Random::Range(-randomness, randomness);
                    // On a line there are only two directions, so a turn of more than 90 degrees
                    // from straight back means staying on the same side. With randomness up to 90
                    // the sides strictly alternate.
                    sign = std::abs(turn) > 90.0f ? dir[axes[0]] : -dir[axes[0]];
                }
                dir = Vec3(0.0f);
                dir[axes[0]] = sign;
            } else if (dims == 2) {
                // The first angle is free; each later one is the opposite of the previous, off by
                // at most `randomness` degrees. With randomness 0 the swings alternate between two
                // directions.
                angle = i == 1 ? Random::Range(0.0f, 360.0f)
                               : angle + 180.0f + Random::Range(-randomness, randomness);
                dir = Vec3(0.0f);
                dir[axes[0]] = math::Cos(angle * kDeg2Rad);
                dir[axes[1]] = math::Sin(angle * kDeg2Rad);
            } else if (i == 1) {
                // A uniform height z with a uniform angle around it spreads directions evenly over
                // the sphere. The max below keeps rounding from handing the root a negative
                // number.
                float z = Random::Range(-1.0f, 1.0f);
                float phi = Random::Range(0.0f, 2.0f * kPi);
                float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
                dir = Vec3(r * math::Cos(phi), r * math::Sin(phi), z);
            } else {
                Vec3 back = -dir;
                // Braces: the three draws are taken in order (a call's arguments are not).
                Vec3 probe{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f),
                           Random::Range(-1.0f, 1.0f)};
                // The cross product is perpendicular to `back`, so turning about it tilts the
                // direction by the full drawn angle.
                Vec3 axis = glm::cross(back, probe);
                // A probe that is very short or nearly parallel to `back` gives no usable axis.
                // The replacement uses right unless `back` already lies mostly along x, and then
                // up, so it cannot be parallel too.
                if (glm::dot(axis, axis) < 1e-8f)
                    axis = glm::cross(back, std::abs(back.x) < 0.9f ? math::kRight : math::kUp);
                // Each direction is derived from the one before, so without normalizing, rounding
                // errors in length would carry on through a long shake.
                dir = math::Normalized(math::AngleAxis(Random::Range(-randomness, randomness), axis) * back);
            }
            // Each swing reaches between three quarters and all of its allowed size.
            float amplitude =
                options_.fadeOut ? 1.0f - static_cast<float>(i - 1) / static_cast<float>(n) : 1.0f;
            // With fadeOut and n = 5 the sizes before this draw are 1, 0.8, 0.6, 0.4 and 0.2: the
            // last swing is small but not zero, and the closing zero point brings it to rest.
            amplitude *= Random::Range(0.75f, 1.0f);
            points_[static_cast<std::size_t>(i)] = dir * strength_ * amplitude;
        }
    }

    // Walks the points at even spacing in e. With seven points and e = 0.25, s is 1.5, so the
    // result lies halfway between points 1 and 2.
    Vec3 Sample(float e) const {
        const int segments = static_cast<int>(points_.size()) - 1;
        // An easing that overshoots can leave the range 0 to 1; those values, and NaN, count as
        // rest.
        if (!(e > 0.0f) || e >= 1.0f)
            return Vec3(0.0f);
        float s = e * static_cast<float>(segments);
        // For e just below 1 the product can round up to `segments`; the min keeps k + 1 inside
        // the points.
        int k = std::min(segments - 1, static_cast<int>(s));
        float f = s - static_cast<float>(k);
        const Vec3& a = points_[static_cast<std::size_t>(k)];
        const Vec3& b = points_[static_cast<std::size_t>(k + 1)];
        return a + (b - a) * f;
    }

    // The shake's points: inline up to kInline (three seconds at the default vibrato),
    // beyond that in a heap list.
    class Points {
      public:
        static constexpr std::size_t kInline = 32;
        void Reserve(std::size_t n) {
            if (n > kInline)
                heap_.reserve(n);
        }
        // n points, all zero.
        void Assign(std::size_t n) {
            if (n <= kInline) {
                heap_.clear();
                std::fill_n(inline_.begin(), n, Vec3(0.0f));
                data_ = inline_.data();
            } else {
                heap_.assign(n, Vec3(0.0f));
                // Taken after the assign, which may move the list's storage if the count exceeds
                // what Reserve made room for.
                data_ = heap_.data();
            }
            size_ = n;
        }
        std::size_t size() const { return size_; }
        Vec3& operator[](std::size_t i) { return data_[i]; }
        const Vec3& operator[](std::size_t i) const { return data_[i]; }

      private:
        std::array<Vec3, kInline> inline_{};
        std::vector<Vec3> heap_;
        // Points into this object's own array, so a copied or moved Points would still refer to
        // the original's storage. The node has to stay where it was constructed.
        Vec3* data_ = inline_.data();
        std::size_t size_ = 0;
    };

    Vec3 strength_;
    ShakeOptions options_;
    Points points_;
};

// A damped swing: out along the punch, back past the start by `elasticity`, shrinking to rest.
class PunchNode final : public OffsetNode {
  public:
    PunchNode(Transform& t, Channel channel, const Vec3& punch, PunchOptions o)
        : OffsetNode(t, channel), punch_(punch), options_(o) {}

  protected:
    // The offset is a sine wave along the punch, scaled by 1 - e. With three half swings and
    // elasticity 0.5, e = 1/6 gives 0.83 of the punch, and e = 0.5 gives -0.25 of it.
    void Render(double fraction, std::int64_t cycle, bool) override {
        float e = static_cast<float>(Eased(fraction, cycle));
        if (!(e > 0.0f) || e >= 1.0f) {
            Write(Vec3(0.0f), false);
            return;
        }
        // A whole number of half swings, at least one, makes the sine cross zero at the end, so
        // the swing runs into rest without a jump.
        float halfSwings = static_cast<float>(
            std::max(1, static_cast<int>(std::lround(std::max(0, options_.vibrato) * Duration()))));
        float wave = math::Sin(kPi * halfSwings * e);
        // Only the part behind the start is scaled; elasticity 0 keeps the motion on the punch's
        // side.
        if (wave < 0.0f)
            wave *= std::clamp(options_.elasticity, 0.0f, 1.0f);
        Write(punch_ * ((1.0f - e) * wave), false);
    }

  private:
    Vec3 punch_;
    PunchOptions options_;
};

Tween MakeShake(Transform& t, Channel channel, float duration, const Vec3& strength, ShakeOptions o) {
    auto n = detail::NewNode<ShakeNode>(t, channel, strength, o);
    n->duration = std::max(0.0f, duration);
    n->target = t.Slot();
    // Must come after the duration is set, because the number of points is computed from it.
    n->Reserve();
    return detail::Register(n);
}

Tween MakePunch(Transform& t, Channel channel, float duration, const Vec3& punch, PunchOptions o) {
    auto n = detail::NewNode<PunchNode>(t, channel, punch, o);
    n->duration = std::max(0.0f, duration);
    n->target = t.Slot();
    return detail::Register(n);
}

}  // namespace

Tween Shake(Transform& t, Channel channel, float duration, const Vec3& strength, ShakeOptions o) {
    return MakeShake(t, channel, duration, strength, o);
}
// One strength for all three axes, so a non-zero value shakes in 3D directions.
Tween Shake(Transform& t, Channel channel, float duration, float strength, ShakeOptions o) {
    return MakeShake(t, channel, duration, Vec3(strength), o);
}

// Here the punch comes before the duration, the other way round from Shake and MakePunch.
Tween Punch(Transform& t, Channel channel, const Vec3& punch, float duration, PunchOptions o) {
    return MakePunch(t, channel, duration, punch, o);
}

// ------------------------------------------------------------------ paths

namespace {

// Moves a pose along a path that Begin builds from the waypoints and, if asked, the current
// position. Render reads only that built path, so waypoints or path-shaping options changed after
// Begin have no effect until the next one.
class PathNode final : public Node {
  public:
    SmallFunction<Pose()> get;
    SmallFunction<void(const Pose&)> set;
    PathPoints waypoints;
    PathOptions options;

  protected:
    void Begin() override {
        Pose p = get();
        // Gives Facing a rotation to fall back on before it has found its first direction.
        lastRotation_ = p.rotation;
        path_ = Build(p.position);
    }
    double Distance() override { return path_.Length(); }
    // Measures a temporary path from the current pose and leaves the node unchanged, so unlike
    // Distance it does not depend on Begin having run.
    double PeekDistance() override { return Build(get().position).Length(); }

    void Render(double fraction, std::int64_t cycle, bool) override {
        float e = static_cast<float>(Eased(fraction, cycle));
        Vec3 pos = path_.PointAt(e);
        std::int64_t k = Increment(cycle);
        const auto& pts = path_.points();
        // Shifts the path by its own start-to-end gap k times: from x = 0 to x = 10 with k = 2
        // adds 20. A closed path is left out of this shift.
        if (k != 0 && !path_.closed() && pts.size() > 1)
            pos += (pts.back() - pts.front()) * static_cast<float>(k);
        Pose pose;
        pose.position = pos;
        if (options.orient == PathOrient::None) {
            pose.rotation = get().rotation;
        } else {
            // Takes the unshifted point, since the look-ahead point is unshifted as well; passing
            // `pos` would mix the two and bend the direction.
            pose.rotation = Facing(e, path_.PointAt(e));
        }
        set(pose);
    }

  private:
    WaypointPath Build(const Vec3& current) const {
        PathPoints pts;
        pts.reserve(waypoints.size() + 1);
        // The current position is left out when the first waypoint is within 1e-4 of it, which
        // would otherwise start the path with a segment of almost no length.
        if (options.fromCurrent && (waypoints.empty() || glm::length(waypoints.front() - current) > 1e-4f)) {
            pts.push_back(current);
        }
        pts.insert(pts.end(), waypoints.begin(), waypoints.end());
        return WaypointPath(std::move(pts), options.shape, options.closed, options.resolution);
    }

    // Tries the look-ahead point, then the path's direction at e, then the last rotation found, so
    // a spot without a direction holds the facing instead of snapping to some default.
    Quat Facing(float e, const Vec3& pos) {
        Vec3 dir(0.0f);
        if (options.lookAhead > 0.0f) {
            // On an open path of length 20, e = 0.95 with lookAhead 0.1 gives 1.05, which puts the
            // look point 1 unit beyond the end.
            float ahead = e + options.lookAhead;
            Vec3 look;
            if (path_.closed() || ahead <= 1.0f) {
                look = path_.PointAt(ahead);
            } else {
                // Past the end the look point runs on along the final direction, so the turn stays smooth
                // and the tween ends facing the way the path leaves its last point.
                look = path_.PointAt(1.0f) + path_.DirectionAt(1.0f) * ((ahead - 1.0f) * path_.Length());
            }
            dir = look - pos;
        }
        if (glm::dot(dir, dir) < 1e-10f)
            dir = path_.DirectionAt(e);
        if (options.planar)
            dir = math::ProjectOnPlane(dir, options.up);
        // Checked again because the projection can remove everything: on a stretch running
        // straight along `up`, a planar path has no heading left.
        if (glm::dot(dir, dir) < 1e-10f)
            return lastRotation_;
        lastRotation_ = math::LookRotation(dir, options.up);
        return lastRotation_;
    }

    WaypointPath path_;
    Quat lastRotation_{1, 0, 0, 0};
};

}  // namespace

Tween FollowPath(SmallFunction<Pose()> get, SmallFunction<void(const Pose&)> set,
                 std::span<const Vec3> waypoints, Span span, PathOptions options) {
    if (waypoints.empty())
        Log::Warning("tween: a path without waypoints stays where it is");
    auto n = detail::NewNode<PathNode>();
    n->get = std::move(get);
    n->set = std::move(set);
    // Copies the points, since the span only views the caller's array and the path is not built
    // until Begin.
    n->waypoints.assign(waypoints.begin(), waypoints.end());
    n->options = options;
    SetSpan(*n, span);
    return detail::Register(n);
}

Tween FollowPath(Transform& t, std::span<const Vec3> waypoints, Span span, PathOptions options) {
    Transform* tr = &t;
    const bool orient = options.orient != PathOrient::None;
    Tween h = FollowPath(
        [tr] {
            return Pose{tr->position(), tr->rotation()};
        },
        [tr, orient](const Pose& p) {
            // Without orientation only the position is written, leaving the rotation free for
            // another tween to drive at the same time.
            if (orient) {
                tr->SetPositionAndRotation(p.position, p.rotation);
            } else {
                tr->SetPosition(p.position);
            }
        },
        waypoints, span, options);
    // The general overload knows only functions, so the target is added afterwards through the
    // handle.
    if (auto n = detail::Access::NodeOf(h))
        n->target = t.Slot();
    return h;
}

// ------------------------------------------------------------------ delayed calls

namespace {

class CallNode final : public Node {
  public:
    SmallFunction<void()> fn;

  protected:
    void Render(double, std::int64_t, bool) override {}
    // Runs the function at each cycle's end, so a repeating call fires once per cycle.
    void CycleEnded() override {
        if (fn) {
            // Moved out for the call (a copy of large captures allocates), back unless it set a new one.
            SmallFunction<void()> f = std::move(fn);
            // Cleared explicitly, so that finding `fn` set after the call means that the call
            // installed a new one. The running function lives in `f`, so being replaced does not
            // destroy it midway.
            fn = nullptr;
            f();
            if (!fn)
                fn = std::move(f);
        }
    }
};

}  // namespace

// A negative delay counts as 0. The function is still not called here but when the node's cycle
// ends.
Tween DelayedCall(float seconds, SmallFunction<void()> fn, bool ignoreTimeScale) {
    auto n = detail::NewNode<CallNode>();
    n->fn = std::move(fn);
    n->duration = std::max(0.0f, seconds);
    n->ease = Ease::Linear;
    n->ignoreTimeScale = ignoreTimeScale;
    return detail::Register(n);
}

}  // namespace engine::tween
