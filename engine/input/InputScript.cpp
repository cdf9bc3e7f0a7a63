// Recorded hands: the steps of finger and key changes a script plays one frame at a time.
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

// Chained calls build a list of steps, each holding the actions of one frame. Operations other
// than Hold ask NextStep for their place: a new step, or the last one if And is pending, which one
// call uses up. fingers_ and down_ track where the script leaves each finger, so positions are
// worked out while building when known and otherwise left to be settled during play.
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
        // Runs from 1/frames to exactly 1: (540, 300) to (800, 300) in 20 frames moves 13 pixels a
        // frame, from x = 553 to 800.
        float t = static_cast<float>(i) / static_cast<float>(frames);
        if (knownPlace) {
            a.position = from + (to - from) * t;
        } else {
            a.position = to;
            a.from = liveFrom;
            a.t = t;
        }
        if (knownDown) {
            // After a Release in this script the finger is known to be up, so the drag moves it
            // without pressing.
            a.down = down_[finger];
        } else {
            a.liveDown = true;
        }
        // A pending And joins only the first frame to the previous step. Two 3-frame drags with
        // And between them take 5 steps.
        NextStep().push_back(a);
    }
    fingers_[finger] = to;
    return *this;
}

InputScript& InputScript::Hold(int frames) {
    // Drops a pending And, so the operation after the hold opens its own step.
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
    // Down and up share one step, so that frame reports the key as pressed but not as held.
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
