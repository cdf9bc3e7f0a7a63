// Input sampling and its per-runtime state. The state is kept in the runtime's asset cache under a
// key no content path can take, so it is created on first use and dies with its runtime.
#include "engine/input/Input.h"

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#include <algorithm>

namespace engine {

namespace {

constexpr const char* kStateKey = "<engine:input>";

class InputHolder final : public Asset {
  public:
    InputSystem system;
    ~InputHolder() override;
};

InputHolder* gCached = nullptr;
Runtime* gCachedRuntime = nullptr;

InputHolder::~InputHolder() {
    if (gCached == this) {
        gCached = nullptr;
        gCachedRuntime = nullptr;
    }
}

InputSystem& Fallback() {
    static InputSystem system;
    return system;
}

InputHolder* Lookup(Runtime& rt) {
    if (gCached && gCachedRuntime == &rt)
        return gCached;
    auto it = rt.assets().find(kStateKey);
    if (it == rt.assets().end())
        return nullptr;
    gCached = static_cast<InputHolder*>(it->second.get());
    gCachedRuntime = &rt;
    return gCached;
}

const PointerState kNoPointer{};

}  // namespace

// ---------------------------------------------------------------- InputSystem

InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

InputSystem& InputSystem::Get() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt)
        return Fallback();
    if (InputHolder* h = Lookup(*rt))
        return h->system;
    auto holder = std::make_unique<InputHolder>();
    InputHolder* raw = holder.get();
    rt->assets()[kStateKey] = std::move(holder);
    rt->AddStageHook(FrameStage::Input, [raw] { raw->system.Sample(); });
    gCached = raw;
    gCachedRuntime = rt;
    return raw->system;
}

InputSystem* InputSystem::Find() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt)
        return &Fallback();
    InputHolder* h = Lookup(*rt);
    return h ? &h->system : nullptr;
}

void InputSystem::SetRaw(int id, const Vec2& position, bool down) {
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

void InputSystem::ApplyScriptStep() {
    if (script_.empty())
        return;
    InputScript::Step step = std::move(script_.front());
    script_.pop_front();
    for (const auto& a : step) {
        switch (a.kind) {
            case InputScript::Action::Kind::Pointer: {
                const RawPointer& r = raw_[a.id];
                Vec2 pos = a.position;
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
                if (a.down)
                    ++keyPresses_[a.key];
                break;
            case InputScript::Action::Kind::Text:
                typedRaw_ += a.text;
                break;
        }
    }
}

void InputSystem::Sample() {
    ApplyScriptStep();
    if (driver_)
        driver_();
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
        s.delta = s.wentDown ? Vec2(0.0f) : r.position - r.sampledPosition;
        r.presses = 0;
        r.releases = 0;
        r.sampledDown = r.down;
        r.sampledPosition = r.position;
        if (s.held || s.wentDown || s.wentUp)
            pointers_.push_back(s);
    }
    for (auto& [k, held] : keysRaw_) {
        keysHeld_[k] = held;
        keysDown_[k] = keyPresses_[k] > 0;
        keyPresses_[k] = 0;
    }
    typed_ = std::move(typedRaw_);
    typedRaw_.clear();
    // Copy: a listener may add or remove listeners.
    std::vector<Listener> todo = listeners_;
    for (auto& l : todo)
        l.fn();
}

int InputSystem::AddSampledListener(std::function<void()> fn) {
    int id = nextListenerId_++;
    listeners_.push_back({id, std::move(fn)});
    return id;
}

void InputSystem::RemoveSampledListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void InputSystem::Clear() {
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

const PointerState* InputSystem::FindPointer(int id) const {
    for (const auto& p : pointers_) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

// ---------------------------------------------------------------- Input

bool Input::GetMouseButtonDown(int button) {
    if (button != 0)
        return false;
    const PointerState* p = InputSystem::Get().FindPointer(0);
    return p && p->wentDown;
}

bool Input::GetMouseButton(int button) {
    if (button != 0)
        return false;
    const PointerState* p = InputSystem::Get().FindPointer(0);
    return p && p->held;
}

bool Input::GetMouseButtonUp(int button) {
    if (button != 0)
        return false;
    const PointerState* p = InputSystem::Get().FindPointer(0);
    return p && p->wentUp;
}

Vec2 Input::mousePosition() {
    InputSystem& s = InputSystem::Get();
    auto it = s.raw_.find(0);
    return it == s.raw_.end() ? Vec2(0.0f) : it->second.sampledPosition;
}

int Input::touchCount() {
    return static_cast<int>(InputSystem::Get().pointers_.size());
}

const PointerState& Input::GetTouch(int index) {
    const auto& p = InputSystem::Get().pointers_;
    if (index < 0 || index >= static_cast<int>(p.size())) {
        Log::Errorf("Input::GetTouch({}): only {} touches this frame", index, p.size());
        return kNoPointer;
    }
    return p[static_cast<std::size_t>(index)];
}

const PointerState* Input::FindPointer(int id) {
    return InputSystem::Get().FindPointer(id);
}

bool Input::GetKeyDown(Key key) {
    auto& m = InputSystem::Get().keysDown_;
    auto it = m.find(key);
    return it != m.end() && it->second;
}

bool Input::GetKey(Key key) {
    auto& m = InputSystem::Get().keysHeld_;
    auto it = m.find(key);
    return it != m.end() && it->second;
}

std::string Input::inputString() {
    return InputSystem::Get().typed_;
}

float Input::GetAxis(std::string_view name) {
    InputSystem* s = InputSystem::Find();
    if (!s)
        return 0.0f;
    auto it = s->axes_.find(name);
    return it == s->axes_.end() ? 0.0f : it->second;
}

void Input::SetAxis(std::string_view name, float value) {
    auto& axes = InputSystem::Get().axes_;
    auto it = axes.find(name);
    if (it == axes.end()) {
        axes.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

void Input::SetPointer(int id, const Vec2& position, bool down) {
    InputSystem::Get().SetRaw(id, position, down);
}

void Input::SetKey(Key key, bool down) {
    InputSystem& s = InputSystem::Get();
    if (down && !s.keysRaw_[key])
        ++s.keyPresses_[key];
    s.keysRaw_[key] = down;
}

void Input::TypeText(std::string_view text) {
    InputSystem::Get().typedRaw_ += text;
}

void Input::SetDriver(std::function<void()> driver) {
    InputSystem::Get().driver_ = std::move(driver);
}

void Input::Play(const InputScript& script) {
    auto& q = InputSystem::Get().script_;
    // Each play of a script finds its own starting points for drags from unknown places.
    std::map<const void*, std::shared_ptr<std::optional<Vec2>>> fresh;
    for (const auto& step : script.steps()) {
        InputScript::Step copy = step;
        for (auto& a : copy) {
            if (!a.from)
                continue;
            auto& f = fresh[a.from.get()];
            if (!f)
                f = std::make_shared<std::optional<Vec2>>();
            a.from = f;
        }
        q.push_back(std::move(copy));
    }
}

bool Input::ScriptRunning() {
    InputSystem* s = InputSystem::Find();
    return s && !s->script_.empty();
}

void Input::Reset() {
    InputSystem::Get().Clear();
}

// ---------------------------------------------------------------- Screen

int Screen::width() {
    return InputSystem::Get().width_;
}
int Screen::height() {
    return InputSystem::Get().height_;
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Errorf("Screen::SetSize({}, {}): a screen needs a positive size; kept {} x {}", width, height,
                    Screen::width(), Screen::height());
        return;
    }
    InputSystem& s = InputSystem::Get();
    s.width_ = width;
    s.height_ = height;
}

// ---------------------------------------------------------------- InputScript

InputScript::Step& InputScript::NextStep() {
    if (merge_ && !steps_.empty()) {
        merge_ = false;
        return steps_.back();
    }
    merge_ = false;
    steps_.emplace_back();
    return steps_.back();
}

InputScript& InputScript::Press(const Vec2& position, int finger) {
    Action a;
    a.id = finger;
    a.position = position;
    a.down = true;
    NextStep().push_back(a);
    fingers_[finger] = position;
    down_[finger] = true;
    return *this;
}

InputScript& InputScript::Release(int finger) {
    Action a;
    a.id = finger;
    if (fingers_.count(finger)) {
        a.position = fingers_[finger];
    } else {
        a.livePosition = true;
    }
    a.down = false;
    NextStep().push_back(a);
    down_[finger] = false;
    return *this;
}

InputScript& InputScript::Tap(const Vec2& position, int finger) {
    Press(position, finger);
    And();
    return Release(finger);
}

InputScript& InputScript::DragTo(const Vec2& to, int frames, int finger) {
    frames = std::max(frames, 1);
    bool knownPlace = fingers_.count(finger) > 0;
    bool knownDown = down_.count(finger) > 0;
    Vec2 from = knownPlace ? fingers_[finger] : Vec2(0.0f);
    auto liveFrom = knownPlace ? nullptr : std::make_shared<std::optional<Vec2>>();
    for (int i = 1; i <= frames; ++i) {
        Action a;
        a.id = finger;
        float t = static_cast<float>(i) / static_cast<float>(frames);
        if (knownPlace) {
            a.position = from + (to - from) * t;
        } else {
            a.position = to;
            a.from = liveFrom;
            a.t = t;
        }
        if (knownDown) {
            a.down = down_[finger];
        } else {
            a.liveDown = true;
        }
        NextStep().push_back(a);
    }
    fingers_[finger] = to;
    return *this;
}

InputScript& InputScript::Hold(int frames) {
    merge_ = false;
    for (int i = 0; i < frames; ++i)
        steps_.emplace_back();
    return *this;
}

InputScript& InputScript::KeyPress(Key key) {
    Action down;
    down.kind = Action::Kind::Key;
    down.key = key;
    down.down = true;
    Step& s = NextStep();
    s.push_back(down);
    Action up = down;
    up.down = false;
    s.push_back(up);
    return *this;
}

InputScript& InputScript::Type(std::string_view text) {
    Action a;
    a.kind = Action::Kind::Text;
    a.text = std::string(text);
    NextStep().push_back(a);
    return *this;
}

InputScript& InputScript::And() {
    merge_ = true;
    return *this;
}

}  // namespace engine
