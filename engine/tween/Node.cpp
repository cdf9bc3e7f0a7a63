// The tween clock: how a node moves through its delay and cycles and when its callbacks run, the
// sequence timeline, and the value nodes of getter/setter tweens.
#include "engine/tween/Node.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::tween::detail {

namespace {

// A null slot counts as alive, because a tween with no target or owner is not tied to an object.
// An object that is being destroyed already counts as gone.
bool SlotAlive(const std::shared_ptr<ObjectSlot>& s) {
    return !s || (s->object != nullptr && !s->object->IsDestroying());
}

// Calls a callback held in slot without copying it (copying one with large captures allocates):
// it is moved out for the call and put back, unless the call gave the slot a new one.
void CallKept(SmallFunction<void()>& slot) {
    SmallFunction<void()> fn = std::move(slot);
    // Emptied explicitly, so that the test after the call can tell whether the callback assigned a
    // new function.
    slot = nullptr;
    fn();
    if (!slot)
        slot = std::move(fn);
}

}  // namespace

// ------------------------------------------------------------------ node

bool Node::Alive() const {
    return SlotAlive(target) && SlotAlive(owner);
}

// A completed tween inside a sequence still counts as active while its parent does, since a later
// cycle can rewind or seek it back into play.
bool Node::IsActive() const {
    if (killed || !Alive())
        return false;
    if (nested) {
        auto p = parent.lock();
        return p && p->IsActive();
    }
    return !completed;
}

// The null check matters: without it a null argument would match every node that has no target or
// owner.
bool Node::Matches(const ObjectSlot* slot) const {
    return slot && (target.get() == slot || owner.get() == slot);
}

// Before the start this measures from the current values: a distance of 10 at speed 4 gives 2.5 s.
// Afterwards Start has stored the result in duration.
double Node::CycleLength() {
    if (speedBased && !begun) {
        double d = PeekDistance();
        return speed > 0 ? d / speed : 0.0;
    }
    return duration;
}

// The delay is counted once, not per cycle: a delay of 0.5, a cycle of 2 and 3 loops give 6.5.
double Node::TotalSpan() {
    return delay + CycleLength() * static_cast<double>(loops < 0 ? 1 : loops);
}

double Node::Eased(double fraction, std::int64_t cycle) const {
    // The flip comes before the easing, so the way back retraces the way out: a quarter into cycle
    // 1 gives f = 0.75.
    double f = (loopMode == LoopMode::Yoyo && (cycle & 1)) ? 1.0 - fraction : fraction;
    if (curve)
        return curve->Evaluate(static_cast<float>(f));
    if (ease == Ease::Linear)
        return std::clamp(f, 0.0, 1.0);
    return Evaluate(ease, f);
}

// Safe to call on each advance, as begun and startFired let each half run once. A silent start
// still uses up onBegin. Returns false if the node was killed on the way.
bool Node::Start(bool fire) {
    if (!begun) {
        begun = true;
        Begin();
        // Must follow Begin, because Distance compares the start and end values that Begin
        // settles.
        if (speedBased) {
            if (speed > 0) {
                duration = Distance() / speed;
            } else {
                Log::Warning("tween: a speed-based tween needs a speed above 0; it ends at once");
                duration = 0;
            }
        }
    }
    if (!startFired) {
        startFired = true;
        if (fire && onBegin)
            CallKept(onBegin);
    }
    return !killed;
}

// Liveness is tested before each write, since a callback run between two cycles may have destroyed
// the target. The result is also false when the write itself got the node killed.
bool Node::SafeRender(double fraction, std::int64_t cycle, bool fire) {
    if (!Alive()) {
        killed = true;  // the target went away: die silently
        return false;
    }
    Render(fraction, cycle, fire);
    return !killed;
}

bool Node::EndCycle() {
    CycleEnded();
    if (killed)
        return false;
    if (onLoopComplete)
        CallKept(onLoopComplete);
    return !killed;
}

// completed is set after onUpdate and the cycle end but before onComplete, so a Kill from inside
// onComplete finds the node finished and does nothing. A kill in an earlier callback suppresses
// the rest.
void Node::Conclude(std::int64_t cycle, bool fire) {
    cyclesDone = cycle + 1;
    if (fire) {
        if (onUpdate) {
            CallKept(onUpdate);
            if (killed)
                return;
        }
        if (!EndCycle())
            return;
    }
    completed = true;
    if (fire && onComplete)
        CallKept(onComplete);
}

void Node::Advance(double to, bool fire) {
    if (Finished())
        return;
    time = to;
    // The slack lets a tween start on the frame whose summed time falls just short of the delay.
    if (to + kTimeEpsilon < delay)
        return;
    // No keep-alive needed: the manager's list (or the parent sequence) owns this node until the sweep
    // at the end of the tween stage, and callbacks cannot run the sweep.
    if (!Start(fire))
        return;

    const double active = std::max(0.0, to - delay);
    // Read only after Start, which fills in the duration of a speed-based tween.
    const double len = duration;
    // Such a tween shows its end state once and concludes, whatever its loop count. This also
    // keeps len out of the divisions below when it is zero.
    if (len <= kMinCycle) {
        if (SafeRender(1.0, 0, fire))
            Conclude(0, fire);
        return;
    }
    const bool finite = loops >= 0;
    double cyclesF = std::floor((active + kTimeEpsilon) / len);
    // Converting a double beyond the 64-bit range is undefined, so huge counts are capped first.
    std::int64_t now =
        cyclesF >= 9.0e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(cyclesF);
    if (finite && now >= loops)
        now = loops;
    // Catches up when one step spans several cycles, giving each its end state and callbacks. With
    // len 1, 3 loops and active 2.5, cycles 0 and 1 end here and cycle 2 is drawn at 0.5 below;
    // with active 3.2, cycle 2 goes to Conclude.
    while (cyclesDone < now) {
        const std::int64_t c = cyclesDone;
        if (!SafeRender(1.0, c, fire))
            return;
        if (finite && c + 1 >= loops) {
            Conclude(c, fire);
            return;
        }
        cyclesDone = c + 1;
        if (fire && !EndCycle())
            return;
    }
    // The slack above can count a cycle slightly early: active 0.99999999 with len 1 gives now = 1
    // and a remainder just below 0, which the clamp lifts to 0.
    double within = std::clamp(active - static_cast<double>(now) * len, 0.0, len);
    if (!SafeRender(within / len, now, fire))
        return;
    if (fire && onUpdate)
        CallKept(onUpdate);
}

// Does nothing before the start, as no start values have been read yet. It can reopen a completed
// node, and it sets cyclesDone so that a later Advance goes on from here.
void Node::Seek(double to) {
    if (killed || !begun)
        return;
    time = std::max(0.0, to);
    const double active = to - delay;
    const double len = duration;
    if (active <= 0.0) {
        cyclesDone = 0;
        completed = false;
        SafeRender(0.0, 0, false);
        return;
    }
    if (len <= kMinCycle) {
        cyclesDone = 1;
        completed = true;
        SafeRender(1.0, 0, false);
        return;
    }
    std::int64_t now = static_cast<std::int64_t>(std::floor((active + kTimeEpsilon) / len));
    if (loops >= 0 && now >= loops) {
        cyclesDone = loops;
        completed = true;
        // Drawn as the last cycle, not as cycle 0, because its index decides the end state: a yoyo
        // of 2 loops ends on cycle 1, back at its start value.
        SafeRender(1.0, loops - 1, false);
        return;
    }
    cyclesDone = now;
    completed = false;
    SafeRender(std::clamp(active - static_cast<double>(now) * len, 0.0, len) / len, now, false);
}

// begun and startFired stay set, so a replay keeps the start values first read and does not run
// onBegin again.
void Node::Rewind() {
    if (killed)
        return;
    if (begun)
        Seek(0.0);
    time = 0;
    cyclesDone = 0;
    completed = false;
}

void Node::Kill(bool complete) {
    if (Finished())
        return;
    if (complete) {
        // The callbacks below may drop the last other reference to this node.
        auto keep = shared_from_this();
        // A tween still waiting in its delay has to read its start values and run onBegin before
        // it can jump to its end.
        if (!Alive() || !Start(true)) {
            killed = true;
            return;
        }
        const bool finite = loops >= 0;
        std::int64_t c = cyclesDone;
        if (finite && c >= loops)
            c = loops - 1;
        // The rest of the current cycle, with its callbacks; then the final cycle's end state.
        if (!SafeRender(1.0, c, true))
            return;
        // Cycles in between are skipped: with 5 loops and 1 done, cycle 1 is finished, then the
        // end of cycle 4 is drawn, and onLoopComplete runs once, in Conclude. An endless tween
        // stops at the end of its current cycle.
        if (finite && c != loops - 1 && !SafeRender(1.0, loops - 1, false))
            return;
        Conclude(finite ? loops - 1 : c, true);
    }
    killed = true;
}

int Node::KillInside(const ObjectSlot*, const ObjectSlot*, bool) {
    return 0;
}

// ------------------------------------------------------------------ sequence

bool SequenceNode::Editable(const char* what) const {
    if (Finished())
        return false;
    if (begun) {
        Log::Warningf("tween: {} ignored, the sequence has already started", what);
        return false;
    }
    return true;
}

bool SequenceNode::Add(double at, const std::shared_ptr<Node>& child, const char* what) {
    if (!Editable(what))
        return false;
    if (!child) {
        Log::Warningf("tween: {} of an empty handle ignored", what);
        return false;
    }
    if (child->Finished()) {
        Log::Warningf("tween: {} of a tween that already ended ignored", what);
        return false;
    }
    if (child->nested) {
        Log::Warningf("tween: {} ignored, the tween is already in a sequence", what);
        return false;
    }
    if (child->begun || child->time > 0) {
        Log::Warningf("tween: {} ignored, the tween has already started", what);
        return false;
    }
    // Walks from this sequence up through its parents, so adding an enclosing sequence is refused
    // as well.
    for (const Node* n = this; n;) {
        if (n == child.get()) {
            Log::Warningf("tween: {} ignored, a sequence cannot contain itself", what);
            return false;
        }
        auto p = n->parent.lock();
        n = p.get();
    }
    if (child->loops < 0) {
        Log::Warning("tween: a tween that loops without end plays one cycle inside a sequence");
        child->loops = 1;
    }
    if (child->speedBased) {
        // Measured now: a sequence needs its length before it plays.
        child->duration = child->CycleLength();
        // Cleared so that Start does not measure again and change a length the sequence has
        // already laid out.
        child->speedBased = false;
    }
    Item item;
    item.at = std::max(0.0, at);
    item.node = child;
    // Must come after the loop and speed changes above. A child at 1 with a delay of 0.5 and one 2
    // s cycle spans 2.5, so the sequence lasts at least 3.5.
    item.span = child->TotalSpan();
    child->nested = true;
    child->parent = weak_from_this();
    lastStart = item.at;
    length = std::max(length, item.at + item.span);
    // Kept equal to length before the start too, since TotalSpan reads duration when this sequence
    // is added to another.
    duration = length;
    items_.push_back(std::move(item));
    RoomForOrder();
    return true;
}

// A callback takes no time of its own, so it stretches the sequence only up to its position, and
// it leaves lastStart alone.
bool SequenceNode::AddCallback(double at, SmallFunction<void()> fn) {
    if (!Editable("adding a callback"))
        return false;
    Item item;
    item.at = std::max(0.0, at);
    item.fn = std::move(fn);
    length = std::max(length, item.at);
    duration = length;
    items_.push_back(std::move(item));
    RoomForOrder();
    return true;
}

bool SequenceNode::Extend(double seconds) {
    if (!Editable("an interval"))
        return false;
    length += std::max(0.0, seconds);
    duration = length;
    return true;
}

void SequenceNode::RoomForOrder() {
    // Made when a part is added, so that ordering them when the sequence begins allocates nothing;
    // a sequence's handful of parts fit in the first room taken.
    constexpr std::size_t kParts = 8;
    const std::size_t room = std::max(kParts, items_.size());
    items_.reserve(room);
    forward_.reserve(room);
    backward_.reserve(room);
}

// Sorts indices and leaves items_ in insertion order. With A from 0 to 1 and B from 0.5 to 1.5,
// forward_ is A, B and backward_ is B, A.
void SequenceNode::Order() {
    forward_.resize(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        forward_[i] = i;
    backward_ = forward_;
    // Stable insertion sorts: a sequence has a handful of parts, and std::stable_sort takes a buffer.
    auto sort = [](List<std::size_t>& v, auto before) {
        // Both comparisons are strict, so parts with equal times never swap and keep their
        // insertion order.
        for (std::size_t i = 1; i < v.size(); ++i) {
            for (std::size_t j = i; j > 0 && before(v[j], v[j - 1]); --j)
                std::swap(v[j], v[j - 1]);
        }
    };
    sort(forward_, [this](std::size_t a, std::size_t b) { return items_[a].at < items_[b].at; });
    sort(backward_, [this](std::size_t a, std::size_t b) {
        return items_[a].at + items_[a].span > items_[b].at + items_[b].span;
    });
}

void SequenceNode::Begin() {
    duration = length;
    // Start tests this flag right after Begin; left set, it would replace the length with a
    // distance over a speed.
    speedBased = false;
    Order();
}

void SequenceNode::StartCycle(std::int64_t cycle) {
    for (Item& it : items_)
        it.fired = false;
    // A yoyo needs no rewind, because its next cycle sets out from the state the last one ended
    // in.
    if (cycle > 0 && loopMode != LoopMode::Yoyo) {
        // Back to the start state: latest first, so that the earliest tween's start wins.
        for (auto it = forward_.rbegin(); it != forward_.rend(); ++it) {
            if (items_[*it].node)
                items_[*it].node->Rewind();
        }
    }
}

void SequenceNode::Render(double fraction, std::int64_t cycle, bool fire) {
    // cycle_ starts at -1, so the first render also prepares its cycle.
    if (cycle != cycle_) {
        StartCycle(cycle);
        cycle_ = cycle;
    }
    const bool backwards = loopMode == LoopMode::Yoyo && (cycle & 1);
    double f = backwards ? 1.0 - fraction : fraction;
    double e = curve ? curve->Evaluate(static_cast<float>(f)) : Evaluate(ease, f);
    // The sequence's own ease or curve moves the playhead: with length 4 and a linear ease,
    // fraction 0.25 gives 1 on a forward cycle and 3 on a backward one.
    double pos = e * length;
    if (!backwards) {
        for (std::size_t idx : forward_) {
            Item& it = items_[idx];
            if (pos + kTimeEpsilon < it.at)
                continue;
            if (it.fn) {
                if (it.fired)
                    continue;
                // Marked even when fire is off, so a callback passed silently does not run later
                // in the same cycle.
                it.fired = true;
                if (fire) {
                    auto fn = it.fn;
                    fn();
                }
            } else {
                Node& c = *it.node;
                // A finished child is not written again, which leaves the value to later children
                // that drive the same property.
                if (c.Finished())
                    continue;
                // A child whose object is gone drops out alone; the rest of the sequence plays on.
                if (!c.Alive()) {
                    c.killed = true;
                    continue;
                }
                c.Advance(pos - it.at, fire);
            }
            // A callback or setter just run may have killed this sequence.
            if (killed)
                return;
        }
    } else {
        // Latest end first, so the earlier part writes last. With A from 0 to 1 and B from 1 to 2
        // on one property, at pos 0.5 B writes its start value and then A overwrites it with its
        // midpoint.
        for (std::size_t idx : backward_) {
            Item& it = items_[idx];
            if (it.fn) {
                if (it.fired || pos > it.at + kTimeEpsilon)
                    continue;
                it.fired = true;
                if (fire) {
                    auto fn = it.fn;
                    fn();
                }
            } else {
                // The playhead has not yet come back into this child, so it keeps its end state.
                if (pos >= it.at + it.span)
                    continue;
                // Seek runs no callbacks, so children are silent on backward cycles; only the
                // sequence's own callback items fire.
                it.node->Seek(pos - it.at);
            }
            if (killed)
                return;
        }
    }
}

int SequenceNode::KillInside(const ObjectSlot* a, const ObjectSlot* b, bool complete) {
    int n = 0;
    for (Item& it : items_) {
        if (!it.node || it.node->killed)
            continue;
        // A matching nested sequence is killed whole and counts as one; only those that do not
        // match are searched further.
        if (it.node->Matches(a) || it.node->Matches(b)) {
            it.node->Kill(complete);
            ++n;
        } else {
            n += it.node->KillInside(a, b, complete);
        }
    }
    return n;
}

// Completed children still count, since the sequence may play them again.
bool SequenceNode::HasInside(const ObjectSlot* a, const ObjectSlot* b) const {
    for (const Item& it : items_) {
        if (!it.node || it.node->killed || !it.node->Alive())
            continue;
        if (it.node->Matches(a) || it.node->Matches(b) || it.node->HasInside(a, b))
            return true;
    }
    return false;
}

template <class T>
Tween MakeValue(SmallFunction<T()> get, SmallFunction<void(const T&)> set, const T* from, const T& to,
                Span span) {
    auto n = detail::NewNode<ValueNode<T>>();
    n->get = std::move(get);
    n->set = std::move(set);
    // Without a given start, Begin reads one through get once the delay is over.
    if (from) {
        n->start = *from;
        n->hasFrom = true;
    }
    // The raw input is kept apart from end, because Begin works end out again from it, adding it
    // to the start when the tween is relative.
    n->endInput = to;
    n->end = to;
    if (span.speedBased()) {
        n->speedBased = true;
        n->speed = span.value();
    } else {
        n->duration = std::max(0.0f, span.value());
    }
    return Register(n);
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here. A new type needs a line here and a Values specialization.
template Tween MakeValue<float>(SmallFunction<float()>, SmallFunction<void(const float&)>, const float*,
                                const float&, Span);
template Tween MakeValue<Vec2>(SmallFunction<Vec2()>, SmallFunction<void(const Vec2&)>, const Vec2*,
                               const Vec2&, Span);
template Tween MakeValue<Vec3>(SmallFunction<Vec3()>, SmallFunction<void(const Vec3&)>, const Vec3*,
                               const Vec3&, Span);
template Tween MakeValue<Vec4>(SmallFunction<Vec4()>, SmallFunction<void(const Vec4&)>, const Vec4*,
                               const Vec4&, Span);
template Tween MakeValue<Color>(SmallFunction<Color()>, SmallFunction<void(const Color&)>, const Color*,
                                const Color&, Span);
template Tween MakeValue<Quat>(SmallFunction<Quat()>, SmallFunction<void(const Quat&)>, const Quat*,
                               const Quat&, Span);

}  // namespace engine::tween::detail
