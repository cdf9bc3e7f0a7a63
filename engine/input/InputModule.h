// The input module of a runtime: the raw pointer, key and text state the platform (or a script, or
// the built-in driver) feeds, sampled once a frame at the runtime's input stage into what Input reads.
// Engine modules (the UI's pointer routing) hook in after each sample.
#pragma once

#include "engine/core/RuntimeModule.h"
#include "engine/input/Input.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

class InputModule final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Input;
    static constexpr const char* kName = "input";
    static constexpr std::size_t kReservedPointers = 10;

    explicit InputModule(Runtime& rt);
    ~InputModule() override;

    // Samples the raw state into the frame's state (the runtime's input stage does this).
    void Sample();
    // Called after each sample, in the order added; returns an id for RemoveSampledListener.
    int AddSampledListener(std::function<void()> fn);
    void RemoveSampledListener(int id);

    const std::vector<PointerState>& pointers() const { return pointers_; }
    const PointerState* FindPointer(int id) const;

    // ---- recording and replaying a hand: the raw state each sample turns into the frame's ----
    // One pointer's raw state as the platform (or script, or driver) left it since the last sample.
    struct RawPointerRecord {
        int id = 0;
        Vec2 position{0.0f};
        Vec2 pressPosition{0.0f};
        bool down = false;
        int presses = 0;
        int releases = 0;
    };
    // Called inside each sample once the script and the driver have fed the raw state, before it
    // becomes the frame's state: a recorder reads the raw state there. Null removes it.
    void SetSampleTap(std::function<void()> tap) { sampleTap_ = std::move(tap); }
    template <class F>
    void ForEachRawPointer(F&& f) const {
        for (const auto& [id, r] : raw_)
            f(RawPointerRecord{id, r.position, r.pressPosition, r.down, r.presses, r.releases});
    }
    // Puts a pointer's raw state exactly as recorded (presses and releases included).
    void SetRawPointer(const RawPointerRecord& p);
    template <class F>
    void ForEachRawKey(F&& f) const {
        for (const auto& [key, down] : keysRaw_) {
            auto it = keyPresses_.find(key);
            f(key, down, it == keyPresses_.end() ? 0 : it->second);
        }
    }
    void SetRawKey(Key key, bool down, int presses);
    const std::string& typedRaw() const { return typedRaw_; }
    void AppendTypedRaw(std::string_view text) { typedRaw_ += text; }
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

  private:
    friend class Input;
    friend class Screen;

    struct RawPointer {
        Vec2 position{0.0f};
        Vec2 pressPosition{0.0f};
        Vec2 sampledPosition{0.0f};
        bool down = false;
        bool sampledDown = false;
        int presses = 0;
        int releases = 0;
    };
    struct Listener {
        int id;
        std::function<void()> fn;
    };

    void SetRaw(int id, const Vec2& position, bool down);
    // Everything but the screen size and the listeners.
    void Clear();
    void ApplyScriptStep();

    Runtime& runtime_;
    int stageHook_ = 0;
    std::map<int, RawPointer> raw_;
    std::vector<PointerState> pointers_;
    std::map<Key, bool> keysRaw_;
    std::map<Key, int> keyPresses_;
    std::map<Key, bool> keysHeld_;
    std::map<Key, bool> keysDown_;
    std::string typedRaw_;
    std::string typed_;
    std::map<std::string, float, std::less<>> axes_;
    std::function<void()> driver_;
    std::function<void()> sampleTap_;
    std::deque<InputScript::Step> script_;
    std::vector<Listener> listeners_;
    std::vector<Listener> running_;  // the listeners being called (kept: a frame allocates nothing)
    int nextListenerId_ = 1;
    int width_ = 1080;
    int height_ = 1920;
};

}  // namespace engine
