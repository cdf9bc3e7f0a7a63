// Pointer, touch and key state sampled once a frame, the screen size, the virtual axes on-screen
// controls feed ("Horizontal"), and scripted input for tests and the built-in driver.
// Positions are pixels with the origin at the bottom-left corner of the screen and y pointing up.
#pragma once

#include "engine/core/Math.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;
class InputScript;

// Keys the game and the UI care about (text fields, the back button, desktop arrows).
enum class Key { Backspace, Return, Escape, Left, Right, Up, Down, Space };

// One pointer (the mouse or a finger) as sampled for the current frame.
struct PointerState {
    int id = 0;
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};  // where it last went down
    Vec2 delta{0.0f};          // movement since the previous frame
    bool held = false;         // down now
    bool wasHeld = false;      // down in the previous frame
    bool wentDown = false;     // pressed since the previous frame
    bool wentUp = false;       // released since the previous frame
};

// What game code reads. Pointer 0 is the mouse's primary button or the first finger.
class Input {
  public:
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButton(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static Vec2 mousePosition();

    // Pointers that are down, or went down or up, in this frame.
    static int touchCount();
    static const PointerState& GetTouch(int index);
    // Null when that pointer is not down and did not change this frame.
    static const PointerState* FindPointer(int id);

    static bool GetKeyDown(Key key);
    static bool GetKey(Key key);
    // Text typed since the previous frame.
    static std::string inputString();

    // Virtual axes: 0 for an axis nobody feeds.
    static float GetAxis(std::string_view name);
    static void SetAxis(std::string_view name, float value);

    // ---- feeding: the platform layer calls these as its events arrive; tests script them ----
    static void SetPointer(const Vec2& position, bool down) { SetPointer(0, position, down); }
    static void SetPointer(int id, const Vec2& position, bool down);
    static void SetKey(Key key, bool down);
    static void TypeText(std::string_view text);
    // Runs at the start of every frame's input stage, before sampling (the autopilot's hand).
    static void SetDriver(std::function<void()> driver);
    // Plays a script, one step per frame, after any script queued before it.
    static void Play(const InputScript& script);
    static bool ScriptRunning();
    // Forgets fingers, keys, axes, scripts and the driver (a new session).
    static void Reset();
};

class Screen {
  public:
    static int width();
    static int height();
    static Vec2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }
    // The platform sets this at start-up and on every resize. Default: 1080 x 1920 (portrait).
    static void SetSize(int width, int height);
};

// A recorded hand: each step is one frame of finger and key changes.
//   InputScript().Press({540, 300}).Hold(10).DragTo({800, 300}, 20).Release();
// And() makes the next operation happen in the same frame as the previous one (a second finger).
// A drag or release of a finger the script did not put down starts from wherever that finger is
// when the step plays (so a script can continue what an earlier one began).
class InputScript {
  public:
    struct Action {
        enum class Kind { Pointer, Key, Text } kind = Kind::Pointer;
        int id = 0;
        Vec2 position{0.0f};
        bool down = false;
        Key key = Key::Space;
        std::string text;
        bool livePosition = false;  // stay where the finger is
        bool liveDown = false;      // keep the finger's down state
        // Drags from an unknown place: from the finger's position when the first step plays.
        std::shared_ptr<std::optional<Vec2>> from;
        float t = 1.0f;
    };
    using Step = std::vector<Action>;

    InputScript& Press(const Vec2& position, int finger = 0);
    InputScript& Release(int finger = 0);
    // Down and up within one frame.
    InputScript& Tap(const Vec2& position, int finger = 0);
    // Moves a held finger in a straight line over `frames` frames, ending at `to`.
    InputScript& DragTo(const Vec2& to, int frames, int finger = 0);
    // Frames with no change.
    InputScript& Hold(int frames);
    InputScript& KeyPress(Key key);
    InputScript& Type(std::string_view text);
    InputScript& And();

    const std::deque<Step>& steps() const { return steps_; }
    int frameCount() const { return static_cast<int>(steps_.size()); }

  private:
    Step& NextStep();
    std::deque<Step> steps_;
    std::map<int, Vec2> fingers_;  // where each finger is at the end of the script so far
    std::map<int, bool> down_;
    bool merge_ = false;
};

// Installs the runtime's input module (InputModule.h): pointer, key and axis state sampled at the
// runtime's input stage. Input and Screen in a runtime without it are a ModuleError.
void InstallInput(Runtime& rt);

}  // namespace engine
