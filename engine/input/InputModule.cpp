// Input sampling: the raw state fed between frames becomes the frame's state, once, at the start of
// the runtime's input stage.
#include "engine/input/InputModule.h"

#include "engine/core/Runtime.h"

namespace engine {

// Collects pointer, key and text changes as they arrive and turns them into one snapshot per
// frame. The constructor hooks Sample into the input stage, and the destructor must unhook it
// because the hook captures this. Sample lets the script, then the driver, feed the raw state,
// shows that to the tap, builds the snapshot, resets the press and release counts, and calls the
// listeners last so that they see the finished frame.
InputModule::InputModule(Runtime& rt) : runtime_(rt) {
    // Room for every finger a screen reports at once, so that the first touch samples without allocating.
    pointers_.reserve(kReservedPointers);
    stageHook_ = rt.AddStageHook(FrameStage::Input, [this] { Sample(); });
}

InputModule::~InputModule() {
    runtime_.RemoveStageHook(stageHook_);
}

// Counts changes of the down state, not calls: repeated downs while held only move the pointer. A
// down and an up between two samples leave presses 1 and releases 1, so the frame reports both
// although held is false.
void InputModule::SetRaw(int id, const Vec2& position, bool down) {
    RawPointer& r = raw_[id];
    if (down && !r.down) {
        ++r.presses;
        r.pressPosition = position;
    } else if (!down && r.down) {
        ++r.releases;
    }
    r.down = down;
    r.position = position;
}

// The sampled position and down state are left alone, so the next sample still works out delta and
// wasHeld against the previous frame.
void InputModule::SetRawPointer(const RawPointerRecord& p) {
    RawPointer& r = raw_[p.id];
    r.position = p.position;
    r.pressPosition = p.pressPosition;
    r.down = p.down;
    r.presses = p.presses;
    r.releases = p.releases;
}

void InputModule::SetRawKey(Key key, bool down, int presses) {
    keysRaw_[key] = down;
    keyPresses_[key] = presses;
}

void InputModule::ApplyScriptStep() {
    if (script_.empty())
        return;
    InputScript::Step step = std::move(script_.front());
    script_.pop_front();
    for (const auto& a : step) {
        switch (a.kind) {
            case InputScript::Action::Kind::Pointer: {
                const RawPointer& r = raw_[a.id];
                Vec2 pos = a.position;
                // The steps of one drag can share this start point; the first to play fills it in.
                // From x 100 to x 200, t 0.5 gives 150.
                if (a.from) {
                    if (!*a.from)
                        *a.from = r.position;
                    pos = **a.from + (a.position - **a.from) * a.t;
                } else if (a.livePosition) {
                    pos = r.position;
                }
                SetRaw(a.id, pos, a.liveDown ? r.down : a.down);
                break;
            }
            case InputScript::Action::Kind::Key:
                keysRaw_[a.key] = a.down;
                // Counting the press keeps a key-down visible even if an up follows before the
                // sample.
                if (a.down)
                    ++keyPresses_[a.key];
                break;
            case InputScript::Action::Kind::Text:
                typedRaw_ += a.text;
                break;
        }
    }
}

void InputModule::Sample() {
    ApplyScriptStep();
    if (driver_)
        driver_();
    if (sampleTap_)
        sampleTap_();
    pointers_.clear();
    for (auto& [id, r] : raw_) {
        PointerState s;
        s.id = id;
        s.position = r.position;
        s.pressPosition = r.pressPosition;
        s.held = r.down;
        s.wasHeld = r.sampledDown;
        s.wentDown = r.presses > 0;
        s.wentUp = r.releases > 0;
        // A fresh press has no movement: a finger lifted at x 100 and put down at x 500 reports 0,
        // not 400.
        s.delta = s.wentDown ? Vec2(0.0f) : r.position - r.sampledPosition;
        r.presses = 0;
        r.releases = 0;
        r.sampledDown = r.down;
        r.sampledPosition = r.position;
        // Idle pointers stay in raw_ but are left out of the frame.
        if (s.held || s.wentDown || s.wentUp)
            pointers_.push_back(s);
    }
    for (auto& [k, held] : keysRaw_) {
        keysHeld_[k] = held;
        keysDown_[k] = keyPresses_[k] > 0;
        keyPresses_[k] = 0;
    }
    typed_ = std::move(typedRaw_);
    // A moved-from string has unspecified content, so it is emptied explicitly.
    typedRaw_.clear();
    // Over a copy: a listener may add or remove listeners.
    running_.assign(listeners_.begin(), listeners_.end());
    // A listener removed during this loop still gets this frame's call; one added waits for the
    // next sample.
    for (auto& l : running_)
        l.fn();
}

int InputModule::AddSampledListener(std::function<void()> fn) {
    int id = nextListenerId_++;
    listeners_.push_back({id, std::move(fn)});
    return id;
}

void InputModule::RemoveSampledListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void InputModule::Clear() {
    raw_.clear();
    pointers_.clear();
    keysRaw_.clear();
    keyPresses_.clear();
    keysHeld_.clear();
    keysDown_.clear();
    typedRaw_.clear();
    typed_.clear();
    axes_.clear();
    driver_ = nullptr;
    script_.clear();
}

// The result points into pointers_, which the next sample rebuilds, so it must not be kept across
// frames.
const PointerState* InputModule::FindPointer(int id) const {
    for (const auto& p : pointers_) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

void InstallInput(Runtime& rt) {
    rt.InstallModule<InputModule>(rt);
}

}  // namespace engine
