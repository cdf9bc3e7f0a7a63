// The tween module of a runtime: its live tweens, advanced once a frame in the tween stage.
#include "engine/tween/TweenModule.h"

#include "engine/core/Runtime.h"
#include "engine/tween/Node.h"

namespace engine {

using tween::detail::Node;

TweenModule::TweenModule(Runtime& rt) : runtime_(&rt) {
    // Room for more tweens than a level keeps live at once, so that starting one in play does not grow
    // the list (it still grows past this, once).
    nodes_.reserve(kReservedTweens);
    stageHook_ = rt.AddStageHook(FrameStage::Tweens, [this] { RunStage(); });
}

TweenModule::~TweenModule() {
    // The hook's lambda holds this module's pointer, so it must be gone before the module is.
    runtime_->RemoveStageHook(stageHook_);
}

void TweenModule::Add(const std::shared_ptr<Node>& node) {
    node->bornFrame = runtime_->clock().frameCount;
    ++started_;
    nodes_.push_back(node);
}

void TweenModule::RunStage() {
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
        // A node added in frame 10 takes its first step in frame 11.
        if (node->paused || node->bornFrame == frame)
            continue;
        const double dt = node->ignoreTimeScale ? c.unscaledDeltaTime : c.frameDeltaTime;
        // A node that has not begun still gets one Advance with a zero step, so it can begin while
        // time stands still.
        if (dt <= 0.0 && node->begun)
            continue;  // frozen time moves nothing
        node->Advance(node->time + dt, true);
    }
    std::erase_if(nodes_, [](const std::shared_ptr<Node>& p) { return p->Finished() || p->nested; });
}

int TweenModule::Kill(const ObjectSlot* a, const ObjectSlot* b, bool complete) {
    int count = 0;
    const std::size_t n = nodes_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The copy holds the node through its own Kill, whatever happens to the list meanwhile.
        std::shared_ptr<Node> node = nodes_[i];
        if (node->Finished() || node->nested)
            continue;
        if (node->Matches(a) || node->Matches(b)) {
            node->Kill(complete);
            ++count;
        } else {
            // A matching node counts once as a whole; only inside a node that does not match are
            // inner ones counted.
            count += node->KillInside(a, b, complete);
        }
    }
    return count;
}

int TweenModule::KillAll(bool complete) {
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

bool TweenModule::HasTweens(const ObjectSlot* a, const ObjectSlot* b) const {
    for (const auto& node : nodes_) {
        if (node->Finished() || node->nested || !node->Alive())
            continue;
        if (node->Matches(a) || node->Matches(b) || node->HasInside(a, b))
            return true;
    }
    return false;
}

int TweenModule::Count() const {
    int count = 0;
    for (const auto& node : nodes_) {
        if (!node->Finished() && !node->nested && node->Alive())
            ++count;
    }
    return count;
}

void InstallTweens(Runtime& rt) {
    rt.InstallModule<TweenModule>(rt);
}

namespace tween::detail {

Tween Register(const std::shared_ptr<Node>& node) {
    RequireModule<TweenModule>().Add(node);
    return Access::MakeTween(node);
}

}  // namespace tween::detail

}  // namespace engine
