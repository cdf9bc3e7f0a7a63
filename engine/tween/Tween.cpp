// The handles game code holds and the public tween functions: setting up a tween before it starts,
// controlling it while it runs, sequences, and killing tweens by target.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/tween/Node.h"
#include "engine/tween/TweenModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::tween {

using detail::Access;
using detail::Node;
using detail::SequenceNode;

namespace {

// Returns null for an expired handle or a plain tween, which turns every Sequence method into a
// no-op. The static cast relies on the IsSequence test before it, and the returned pointer keeps
// the node alive for the caller's whole operation.
std::shared_ptr<SequenceNode> SeqOf(const std::weak_ptr<Node>& w) {
    auto n = w.lock();
    if (!n || !n->IsSequence())
        return nullptr;
    return std::static_pointer_cast<SequenceNode>(n);
}

// Gives Kill and HasTweens a second slot to match, because a GameObject's transform tweens are
// bound to the transform's slot and not to the object's own.
const ObjectSlot* TransformSlotOf(const Object& target) {
    if (auto* go = dynamic_cast<const GameObject*>(&target))
        return go->transform().Slot().get();
    return nullptr;
}

}  // namespace

bool Handle::IsActive() const {
    auto n = node_.lock();
    return n && n->IsActive();
}

bool Handle::IsPaused() const {
    auto n = node_.lock();
    return n && n->paused;
}

int Handle::LoopsDone() const {
    auto n = node_.lock();
    if (!n)
        return 0;
    // The limit is applied in 64 bits before narrowing: 3,000,000,000 cycles read as 2,147,483,647
    // instead of wrapping to a negative number.
    return static_cast<int>(std::min<std::int64_t>(n->cyclesDone, std::numeric_limits<int>::max()));
}

void Handle::Kill(bool complete) const {
    // The locked pointer lives until Kill returns, so a completion callback that drops other
    // references cannot free the node under the running call.
    if (auto n = node_.lock())
        n->Kill(complete);
}

void Handle::Pause() const {
    if (auto n = node_.lock())
        n->paused = true;
}

void Handle::Resume() const {
    if (auto n = node_.lock())
        n->paused = false;
}

bool Handle::operator==(const Handle& other) const {
    auto a = node_.lock();
    // Two empty or expired handles compare unequal, and a handle whose node is gone does not even
    // equal itself.
    return a && a == other.node_.lock();
}

void Handle::SetEaseImpl(Ease ease) const {
    if (auto n = node_.lock()) {
        n->ease = ease;
        // A curve stands in place of an ease, so one set earlier must be dropped here or it would
        // stay on the node beside the new ease.
        n->curve.reset();
    }
}

void Handle::SetCurveImpl(AnimationCurve curve) const {
    if (auto n = node_.lock())
        n->curve = std::make_shared<const AnimationCurve>(std::move(curve));
}

void Handle::SetDelayImpl(float seconds) const {
    auto n = node_.lock();
    if (!n || n->Finished())
        return;
    if (n->TimingLocked()) {
        Log::Warning("tween: the delay of a tween that started or joined a sequence cannot change");
        return;
    }
    // Negative delays become 0, and so does NaN, because std::max returns its first argument when
    // the comparison is false.
    n->delay = std::max(0.0f, seconds);
}

void Handle::SetLoopsImpl(int count, LoopMode mode) const {
    auto n = node_.lock();
    if (!n || n->Finished())
        return;
    if (n->TimingLocked()) {
        Log::Warning("tween: the loops of a tween that started or joined a sequence cannot change");
        return;
    }
    // Every negative count is stored as -1, the value of kForever, and 0 is raised to 1: -5 gives
    // -1, 0 gives 1, 3 stays 3.
    n->loops = count < 0 ? -1 : std::max(1, count);
    n->loopMode = mode;
}

void Handle::IgnoreTimeScaleImpl(bool ignore) const {
    if (auto n = node_.lock())
        n->ignoreTimeScale = ignore;
}

void Handle::BindToImpl(const Object* owner) const {
    if (auto n = node_.lock())
        n->owner = owner ? owner->Slot() : nullptr;
}

void Handle::AsOffsetImpl(bool relative) const {
    auto n = node_.lock();
    if (!n || n->Finished())
        return;
    // Tests begun and not TimingLocked, so a tween already placed in a sequence can still be made
    // relative until it starts.
    if (n->begun) {
        Log::Warning("tween: a tween that started cannot become relative");
        return;
    }
    n->relative = relative;
}

void Handle::OnBeginImpl(SmallFunction<void()> fn) const {
    if (auto n = node_.lock())
        n->onBegin = std::move(fn);
}
void Handle::OnUpdateImpl(SmallFunction<void()> fn) const {
    if (auto n = node_.lock())
        n->onUpdate = std::move(fn);
}
void Handle::OnLoopCompleteImpl(SmallFunction<void()> fn) const {
    if (auto n = node_.lock())
        n->onLoopComplete = std::move(fn);
}
void Handle::OnCompleteImpl(SmallFunction<void()> fn) const {
    if (auto n = node_.lock())
        n->onComplete = std::move(fn);
}

Sequence Sequence::Append(const Handle& t) const {
    if (auto s = SeqOf(node_))
        s->Add(s->length, Access::NodeOf(t), "Append");
    return *this;
}

// Starts at lastStart where Append uses length. With undelayed tweens, appending 2 s and then 1 s
// to an empty sequence places them at 0 and 2, and a Join after that also starts at 2.
Sequence Sequence::Join(const Handle& t) const {
    if (auto s = SeqOf(node_))
        s->Add(s->lastStart, Access::NodeOf(t), "Join");
    return *this;
}

Sequence Sequence::Insert(float atSeconds, const Handle& t) const {
    if (auto s = SeqOf(node_))
        s->Add(atSeconds, Access::NodeOf(t), "Insert");
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (auto s = SeqOf(node_))
        s->Extend(seconds);
    return *this;
}

Sequence Sequence::AppendCallback(SmallFunction<void()> fn) const {
    if (auto s = SeqOf(node_))
        s->AddCallback(s->length, std::move(fn));
    return *this;
}

Sequence Sequence::InsertCallback(float atSeconds, SmallFunction<void()> fn) const {
    if (auto s = SeqOf(node_))
        s->AddCallback(atSeconds, std::move(fn));
    return *this;
}

float Sequence::Duration() const {
    auto s = SeqOf(node_);
    return s ? static_cast<float>(s->length) : 0.0f;
}

Sequence::operator Tween() const {
    return Access::MakeTween(node_.lock());
}

Sequence NewSequence() {
    // Handles are weak, so the module's list filled by Register is what keeps the node alive once
    // n goes out of scope.
    auto n = detail::NewNode<SequenceNode>();
    Tween t = detail::Register(n);
    return t.IsActive() ? Access::MakeSequence(n) : Sequence();
}

int Kill(const Object& target, bool complete) {
    // Both slots go into one pass over the list, so a tween that matches both is killed and
    // counted once.
    return RequireModule<TweenModule>().Kill(target.Slot().get(), TransformSlotOf(target), complete);
}

int KillAll(bool complete) {
    // A sequence counts as one here, whereas Kill also adds the matching tweens it finds inside
    // sequences.
    return RequireModule<TweenModule>().KillAll(complete);
}

bool HasTweens(const Object& target) {
    return RequireModule<TweenModule>().HasTweens(target.Slot().get(), TransformSlotOf(target));
}

int ActiveCount() {
    return RequireModule<TweenModule>().Count();
}

}  // namespace engine::tween
