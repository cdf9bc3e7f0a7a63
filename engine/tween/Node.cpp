// The tween clock: how a node moves through its delay and cycles and when its callbacks run, the
// sequence timeline, the per-Runtime manager that runs the tween stage, and the handles.
#include "engine/tween/Node.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::tween::detail {

namespace {

bool SlotAlive(const std::shared_ptr<ObjectSlot>& s) {
    return !s || (s->object != nullptr && !s->object->IsDestroying());
}

}  // namespace

// ------------------------------------------------------------------ node

bool Node::Alive() const {
    return SlotAlive(target) && SlotAlive(owner);
}

bool Node::IsActive() const {
    if (killed || !Alive())
        return false;
    if (nested) {
        auto p = parent.lock();
        return p && p->IsActive();
    }
    return !completed;
}

bool Node::Matches(const ObjectSlot* slot) const {
    return slot && (target.get() == slot || owner.get() == slot);
}

double Node::CycleLength() {
    if (speedBased && !begun) {
        double d = PeekDistance();
        return speed > 0 ? d / speed : 0.0;
    }
    return duration;
}

double Node::TotalSpan() {
    return delay + CycleLength() * static_cast<double>(loops < 0 ? 1 : loops);
}

double Node::Eased(double fraction, std::int64_t cycle) const {
    double f = (loopMode == LoopMode::Yoyo && (cycle & 1)) ? 1.0 - fraction : fraction;
    if (curve)
        return curve->Evaluate(static_cast<float>(f));
    if (ease == Ease::Linear)
        return std::clamp(f, 0.0, 1.0);
    return Evaluate(ease, f);
}

bool Node::Start(bool fire) {
    if (!begun) {
        begun = true;
        Begin();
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
        if (fire && onBegin) {
            auto fn = onBegin;  // the callback may replace itself
            fn();
        }
    }
    return !killed;
}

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
    if (onLoopComplete) {
        auto fn = onLoopComplete;
        fn();
    }
    return !killed;
}

void Node::Conclude(std::int64_t cycle, bool fire) {
    cyclesDone = cycle + 1;
    if (fire) {
        if (onUpdate) {
            auto fn = onUpdate;
            fn();
            if (killed)
                return;
        }
        if (!EndCycle())
            return;
    }
    completed = true;
    if (fire && onComplete) {
        auto fn = onComplete;
        fn();
    }
}

void Node::Advance(double to, bool fire) {
    if (Finished())
        return;
    time = to;
    if (to + kTimeEpsilon < delay)
        return;
    // No keep-alive needed: the manager's list (or the parent sequence) owns this node until the sweep
    // at the end of the tween stage, and callbacks cannot run the sweep.
    if (!Start(fire))
        return;

    const double active = std::max(0.0, to - delay);
    const double len = duration;
    if (len <= kMinCycle) {
        if (SafeRender(1.0, 0, fire))
            Conclude(0, fire);
        return;
    }
    const bool finite = loops >= 0;
    double cyclesF = std::floor((active + kTimeEpsilon) / len);
    std::int64_t now =
        cyclesF >= 9.0e18 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(cyclesF);
    if (finite && now >= loops)
        now = loops;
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
    double within = std::clamp(active - static_cast<double>(now) * len, 0.0, len);
    if (!SafeRender(within / len, now, fire))
        return;
    if (fire && onUpdate) {
        auto fn = onUpdate;
        fn();
    }
}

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
        SafeRender(1.0, loops - 1, false);
        return;
    }
    cyclesDone = now;
    completed = false;
    SafeRender(std::clamp(active - static_cast<double>(now) * len, 0.0, len) / len, now, false);
}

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
        auto keep = shared_from_this();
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
        child->speedBased = false;
    }
    Item item;
    item.at = std::max(0.0, at);
    item.node = child;
    item.span = child->TotalSpan();
    child->nested = true;
    child->parent = weak_from_this();
    lastStart = item.at;
    length = std::max(length, item.at + item.span);
    duration = length;
    items_.push_back(std::move(item));
    return true;
}

bool SequenceNode::AddCallback(double at, std::function<void()> fn) {
    if (!Editable("adding a callback"))
        return false;
    Item item;
    item.at = std::max(0.0, at);
    item.fn = std::move(fn);
    length = std::max(length, item.at);
    duration = length;
    items_.push_back(std::move(item));
    return true;
}

bool SequenceNode::Extend(double seconds) {
    if (!Editable("an interval"))
        return false;
    length += std::max(0.0, seconds);
    duration = length;
    return true;
}

void SequenceNode::Order() {
    forward_.resize(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i)
        forward_[i] = i;
    backward_ = forward_;
    std::stable_sort(forward_.begin(), forward_.end(),
                     [this](std::size_t a, std::size_t b) { return items_[a].at < items_[b].at; });
    std::stable_sort(backward_.begin(), backward_.end(), [this](std::size_t a, std::size_t b) {
        return items_[a].at + items_[a].span > items_[b].at + items_[b].span;
    });
}

void SequenceNode::Begin() {
    duration = length;
    speedBased = false;
    Order();
}

void SequenceNode::StartCycle(std::int64_t cycle) {
    for (Item& it : items_)
        it.fired = false;
    if (cycle > 0 && loopMode != LoopMode::Yoyo) {
        // Back to the start state: latest first, so that the earliest tween's start wins.
        for (auto it = forward_.rbegin(); it != forward_.rend(); ++it) {
            if (items_[*it].node)
                items_[*it].node->Rewind();
        }
    }
}

void SequenceNode::Render(double fraction, std::int64_t cycle, bool fire) {
    if (cycle != cycle_) {
        StartCycle(cycle);
        cycle_ = cycle;
    }
    const bool backwards = loopMode == LoopMode::Yoyo && (cycle & 1);
    double f = backwards ? 1.0 - fraction : fraction;
    double e = curve ? curve->Evaluate(static_cast<float>(f)) : Evaluate(ease, f);
    double pos = e * length;
    if (!backwards) {
        for (std::size_t idx : forward_) {
            Item& it = items_[idx];
            if (pos + kTimeEpsilon < it.at)
                continue;
            if (it.fn) {
                if (it.fired)
                    continue;
                it.fired = true;
                if (fire) {
                    auto fn = it.fn;
                    fn();
                }
            } else {
                Node& c = *it.node;
                if (c.Finished())
                    continue;
                if (!c.Alive()) {
                    c.killed = true;
                    continue;
                }
                c.Advance(pos - it.at, fire);
            }
            if (killed)
                return;
        }
    } else {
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
                if (pos >= it.at + it.span)
                    continue;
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
        if (it.node->Matches(a) || it.node->Matches(b)) {
            it.node->Kill(complete);
            ++n;
        } else {
            n += it.node->KillInside(a, b, complete);
        }
    }
    return n;
}

bool SequenceNode::HasInside(const ObjectSlot* a, const ObjectSlot* b) const {
    for (const Item& it : items_) {
        if (!it.node || it.node->killed || !it.node->Alive())
            continue;
        if (it.node->Matches(a) || it.node->Matches(b) || it.node->HasInside(a, b))
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ manager

namespace {

struct RegistryEntry {
    Runtime* runtime;
    std::weak_ptr<Manager> manager;
};
std::vector<RegistryEntry>& Registry() {
    static std::vector<RegistryEntry> r;
    return r;
}
int gTearingDown = 0;

}  // namespace

Manager::~Manager() {
    // Freeing the nodes frees their callbacks; nothing they release may install a new manager into
    // the Runtime being destroyed.
    ++gTearingDown;
    nodes_.clear();
    --gTearingDown;
}

void Manager::Add(const std::shared_ptr<Node>& node) {
    node->bornFrame = runtime_->clock().frameCount;
    nodes_.push_back(node);
}

void Manager::RunStage() {
    const Clock& c = runtime_->clock();
    const std::uint64_t frame = c.frameCount;
    // New tweens join the list at its end and wait for the next frame; removal waits for the sweep.
    const std::size_t n = nodes_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Node* node = nodes_[i].get();  // stays alive: nothing is removed before the sweep below
        if (node->Finished() || node->nested)
            continue;
        if (!node->Alive()) {
            node->killed = true;
            continue;
        }
        if (node->paused || node->bornFrame == frame)
            continue;
        const double dt = node->ignoreTimeScale ? c.unscaledDeltaTime : c.frameDeltaTime;
        if (dt <= 0.0 && node->begun)
            continue;  // frozen time moves nothing
        node->Advance(node->time + dt, true);
    }
    std::erase_if(nodes_, [](const std::shared_ptr<Node>& p) { return p->Finished() || p->nested; });
}

int Manager::Kill(const ObjectSlot* a, const ObjectSlot* b, bool complete) {
    int count = 0;
    const std::size_t n = nodes_.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<Node> node = nodes_[i];
        if (node->Finished() || node->nested)
            continue;
        if (node->Matches(a) || node->Matches(b)) {
            node->Kill(complete);
            ++count;
        } else {
            count += node->KillInside(a, b, complete);
        }
    }
    return count;
}

int Manager::KillAll(bool complete) {
    int count = 0;
    const std::size_t n = nodes_.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<Node> node = nodes_[i];
        if (node->Finished() || node->nested)
            continue;
        node->Kill(complete);
        ++count;
    }
    return count;
}

bool Manager::HasTweens(const ObjectSlot* a, const ObjectSlot* b) const {
    for (const auto& node : nodes_) {
        if (node->Finished() || node->nested || !node->Alive())
            continue;
        if (node->Matches(a) || node->Matches(b) || node->HasInside(a, b))
            return true;
    }
    return false;
}

int Manager::Count() const {
    int count = 0;
    for (const auto& node : nodes_) {
        if (!node->Finished() && !node->nested && node->Alive())
            ++count;
    }
    return count;
}

Manager* ManagerOf(Runtime& rt) {
    auto& reg = Registry();
    Manager* found = nullptr;
    std::erase_if(reg, [&](const RegistryEntry& e) {
        if (e.manager.expired())
            return true;  // its Runtime is gone (the stage hook owned it)
        if (e.runtime == &rt)
            found = e.manager.lock().get();
        return false;
    });
    if (found || gTearingDown > 0)
        return found;
    auto manager = std::make_shared<Manager>(rt);
    reg.push_back({&rt, manager});
    // The hook owns the manager, so it lives exactly as long as the Runtime's hooks.
    rt.AddStageHook(FrameStage::Tweens, [manager] { manager->RunStage(); });
    return manager.get();
}

Manager* CurrentManager() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? ManagerOf(*rt) : nullptr;
}

Tween Register(const std::shared_ptr<Node>& node) {
    Manager* m = CurrentManager();
    if (!m) {
        Log::Error("tween: no Runtime is running; the tween is dropped");
        return Tween();
    }
    m->Add(node);
    return Access::MakeTween(node);
}

template <class T>
Tween MakeValue(std::function<T()> get, std::function<void(const T&)> set, const T* from, const T& to,
                Span span) {
    auto n = std::make_shared<ValueNode<T>>();
    n->get = std::move(get);
    n->set = std::move(set);
    if (from) {
        n->start = *from;
        n->hasFrom = true;
    }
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

template Tween MakeValue<float>(std::function<float()>, std::function<void(const float&)>, const float*,
                                const float&, Span);
template Tween MakeValue<Vec2>(std::function<Vec2()>, std::function<void(const Vec2&)>, const Vec2*,
                               const Vec2&, Span);
template Tween MakeValue<Vec3>(std::function<Vec3()>, std::function<void(const Vec3&)>, const Vec3*,
                               const Vec3&, Span);
template Tween MakeValue<Vec4>(std::function<Vec4()>, std::function<void(const Vec4&)>, const Vec4*,
                               const Vec4&, Span);
template Tween MakeValue<Color>(std::function<Color()>, std::function<void(const Color&)>, const Color*,
                                const Color&, Span);
template Tween MakeValue<Quat>(std::function<Quat()>, std::function<void(const Quat&)>, const Quat*,
                               const Quat&, Span);

}  // namespace engine::tween::detail

// ------------------------------------------------------------------ public functions and handles

namespace engine {

void InstallTweens(Runtime& rt) {
    tween::detail::ManagerOf(rt);
}

namespace tween {

using detail::Access;
using detail::Node;
using detail::SequenceNode;

namespace {

std::shared_ptr<SequenceNode> SeqOf(const std::weak_ptr<Node>& w) {
    auto n = w.lock();
    if (!n || !n->IsSequence())
        return nullptr;
    return std::static_pointer_cast<SequenceNode>(n);
}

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
    return static_cast<int>(std::min<std::int64_t>(n->cyclesDone, std::numeric_limits<int>::max()));
}

void Handle::Kill(bool complete) const {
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
    return a && a == other.node_.lock();
}

void Handle::SetEaseImpl(Ease ease) const {
    if (auto n = node_.lock()) {
        n->ease = ease;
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
    if (n->begun) {
        Log::Warning("tween: a tween that started cannot become relative");
        return;
    }
    n->relative = relative;
}

void Handle::OnBeginImpl(std::function<void()> fn) const {
    if (auto n = node_.lock())
        n->onBegin = std::move(fn);
}
void Handle::OnUpdateImpl(std::function<void()> fn) const {
    if (auto n = node_.lock())
        n->onUpdate = std::move(fn);
}
void Handle::OnLoopCompleteImpl(std::function<void()> fn) const {
    if (auto n = node_.lock())
        n->onLoopComplete = std::move(fn);
}
void Handle::OnCompleteImpl(std::function<void()> fn) const {
    if (auto n = node_.lock())
        n->onComplete = std::move(fn);
}

Sequence Sequence::Append(const Handle& t) const {
    if (auto s = SeqOf(node_))
        s->Add(s->length, Access::NodeOf(t), "Append");
    return *this;
}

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

Sequence Sequence::AppendCallback(std::function<void()> fn) const {
    if (auto s = SeqOf(node_))
        s->AddCallback(s->length, std::move(fn));
    return *this;
}

Sequence Sequence::InsertCallback(float atSeconds, std::function<void()> fn) const {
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
    auto n = std::make_shared<SequenceNode>();
    Tween t = detail::Register(n);
    return t.IsActive() ? Access::MakeSequence(n) : Sequence();
}

int Kill(const Object& target, bool complete) {
    detail::Manager* m = detail::CurrentManager();
    return m ? m->Kill(target.Slot().get(), TransformSlotOf(target), complete) : 0;
}

int KillAll(bool complete) {
    detail::Manager* m = detail::CurrentManager();
    return m ? m->KillAll(complete) : 0;
}

bool HasTweens(const Object& target) {
    detail::Manager* m = detail::CurrentManager();
    return m && m->HasTweens(target.Slot().get(), TransformSlotOf(target));
}

int ActiveCount() {
    detail::Manager* m = detail::CurrentManager();
    return m ? m->Count() : 0;
}

}  // namespace tween
}  // namespace engine
