// What game code reads of the current runtime's input module, and how the platform, scripts and the
// built-in driver feed it.
#include "engine/input/Input.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputModule.h"

#include <map>

namespace engine {

namespace {

// The calls here forward to the InputModule, so this code keeps no input state of its own.
// Pointer, key and text reads return what the last sample published, while SetPointer, SetKey and
// TypeText change raw state that shows only after the next sample. Axes and the screen size skip
// sampling: a write is visible to the very next read.
const PointerState kNoPointer{};

InputModule& Module() {
    return RequireModule<InputModule>();
}

}  // namespace

// A tap that starts and ends between two samples sets wentDown and wentUp but leaves held false,
// so only the Down and Up calls notice it.
bool Input::GetMouseButtonDown(int button) {
    if (button != 0)
        return false;
    const PointerState* p = Module().FindPointer(0);
    return p && p->wentDown;
}

bool Input::GetMouseButton(int button) {
    if (button != 0)
        return false;
    const PointerState* p = Module().FindPointer(0);
    return p && p->held;
}

bool Input::GetMouseButtonUp(int button) {
    if (button != 0)
        return false;
    const PointerState* p = Module().FindPointer(0);
    return p && p->wentUp;
}

Vec2 Input::mousePosition() {
    InputModule& s = Module();
    // The raw entry stays after the finger lifts, so this keeps giving the last sampled place even
    // when touchCount is 0. A pointer that was never fed reads as (0, 0).
    auto it = s.raw_.find(0);
    return it == s.raw_.end() ? Vec2(0.0f) : it->second.sampledPosition;
}

int Input::touchCount() {
    return static_cast<int>(Module().pointers_.size());
}

const PointerState& Input::GetTouch(int index) {
    const auto& p = Module().pointers_;
    // A bad index yields kNoPointer, whose flags are all false. A good one refers into pointers_,
    // which the next sample refills, so copy whatever must outlast the frame.
    if (index < 0 || index >= static_cast<int>(p.size())) {
        Log::Errorf("Input::GetTouch({}): only {} touches this frame", index, p.size());
        return kNoPointer;
    }
    return p[static_cast<std::size_t>(index)];
}

const PointerState* Input::FindPointer(int id) {
    return Module().FindPointer(id);
}

bool Input::GetKeyDown(Key key) {
    auto& m = Module().keysDown_;
    auto it = m.find(key);
    return it != m.end() && it->second;
}

bool Input::GetKey(Key key) {
    auto& m = Module().keysHeld_;
    auto it = m.find(key);
    return it != m.end() && it->second;
}

std::string Input::inputString() {
    return Module().typed_;
}

float Input::GetAxis(std::string_view name) {
    const auto& axes = Module().axes_;
    auto it = axes.find(name);
    return it == axes.end() ? 0.0f : it->second;
}

void Input::SetAxis(std::string_view name, float value) {
    auto& axes = Module().axes_;
    auto it = axes.find(name);
    // Lookup works on the string_view itself; a std::string is built only when an axis is first
    // set.
    if (it == axes.end()) {
        axes.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
}

void Input::SetPointer(int id, const Vec2& position, bool down) {
    Module().SetRaw(id, position, down);
}

void Input::SetKey(Key key, bool down) {
    InputModule& s = Module();
    // Only a change from up to down counts, so repeated down events for a held key do not make
    // GetKeyDown true again.
    if (down && !s.keysRaw_[key])
        ++s.keyPresses_[key];
    s.keysRaw_[key] = down;
}

void Input::TypeText(std::string_view text) {
    Module().typedRaw_ += text;
}

void Input::SetDriver(std::function<void()> driver) {
    Module().driver_ = std::move(driver);
}

void Input::Play(const InputScript& script) {
    auto& q = Module().script_;
    // Each play of a script finds its own starting points for drags from unknown places.
    std::map<const void*, std::shared_ptr<std::optional<Vec2>>> fresh;
    for (const auto& step : script.steps()) {
        InputScript::Step copy = step;
        for (auto& a : copy) {
            if (!a.from)
                continue;
            // Maps a drag's original cell to its new one, so all steps of that drag still share
            // one start.
            auto& f = fresh[a.from.get()];
            if (!f)
                f = std::make_shared<std::optional<Vec2>>();
            a.from = f;
        }
        q.push_back(std::move(copy));
    }
}

bool Input::ScriptRunning() {
    return !Module().script_.empty();
}

void Input::Reset() {
    Module().Clear();
}

// ---------------------------------------------------------------- Screen

int Screen::width() {
    return Module().width_;
}
int Screen::height() {
    return Module().height_;
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Errorf("Screen::SetSize({}, {}): a screen needs a positive size; kept {} x {}", width, height,
                    Screen::width(), Screen::height());
        return;
    }
    InputModule& s = Module();
    s.width_ = width;
    s.height_ = height;
}

}  // namespace engine
