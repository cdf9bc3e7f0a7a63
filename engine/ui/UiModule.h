// The UI module of a runtime: its canvases, the fingers on elements, the focused text field and the
// open dropdown. Each frame, after input is sampled, every finger's down, up, click, enter, leave and
// drag go to the topmost raycast-target element under it (and up its parents to the first object
// that handles the event); after the frame, every canvas that changed is laid out. Fingers behave
// alike whether they come from touch or the mouse: a pointer exists while it is down.
//
// Each canvas keeps its elements (rects, graphics, per-frame updates) in lists built again only when
// its own tree changed (the tree's serial), so a frame walks flat lists and allocates nothing, and a
// coin or spark coming and going in the world rebuilds no screen.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/RuntimeModule.h"
#include "engine/input/Input.h"
#include "engine/ui/PointerEvents.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Runtime;
class GameObject;
class Canvas;
class Component;
class Graphic;
class RectTransform;
class InputField;
class Dropdown;

class UiModule final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Ui;
    static constexpr const char* kName = "ui";

    // Hooks into rt's input module (routing after each sample) and after-frame stage (layout).
    explicit UiModule(Runtime& rt);
    ~UiModule() override;

    // Topmost raycast-target object under a screen point, over every canvas; null if none.
    GameObject* Raycast(const Vec2& screenPoint);
    // Brings the rect transforms of every canvas that changed (its elements, their layout values or
    // positions, the screen) in line with the screen and their layout values.
    void LayoutAll();
    // One routing pass over the sampled pointers (run by the input stage).
    void Route();

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    // Full-screen overlays (menus) open now, in the order they opened: they add themselves while
    // enabled, so whoever needs the open one asks here instead of searching the scenes.
    void AddScreen(Component* screen);
    void RemoveScreen(Component* screen);
    const std::vector<Component*>& screens() const { return screens_; }

    InputField* focused() const { return focused_.get(); }
    void SetFocus(InputField* field);
    Dropdown* expanded() const { return expanded_.get(); }
    void SetExpanded(Dropdown* d);

    // The objects pointer `id` is over now (the hit object first, then its parents).
    std::vector<GameObject*> Hovered(int id) const;
    GameObject* Pressed(int id) const;

  private:
    static constexpr std::size_t kFingerRoom = 10, kHoverRoom = 32;
    struct Finger {
        int id = 0;
        bool down = false;      // the slot holds a finger now (slots are kept for reuse)
        Ref<GameObject> press;  // took the down (or the click when nothing handles down)
        Ref<GameObject> click;  // handles the click, if the up lands on it again
        Ref<GameObject> drag;   // handles drags
        std::vector<Ref<GameObject>> hovered;
        bool consumed = false;  // the press closed a dropdown: nothing else happens until up
        Vec2 pressPosition{0.0f};
    };
    struct Target {
        Graphic* graphic;
        RectTransform* rect;
    };
    struct Update {
        Component* component;
        IUiUpdate* update;
    };
    struct CanvasEntry {
        Canvas* canvas = nullptr;  // null once removed (the slot goes when no pass is running)
        std::uint64_t order = 0;   // later canvases lie over earlier ones of the same sorting order
        bool built = false;
        std::uint64_t builtAt = 0;  // the canvas tree's serial the lists below were built at
        bool laidOut = false;       // laid out since the lists were built
        bool root = false;
        std::vector<RectTransform*> rects;  // parents before children
        std::vector<Target> graphics;       // in drawing order: later ones lie on top
        std::vector<Update> updates;
    };

    // The entry's lists, rebuilt when the hierarchy changed since they were made.
    void Refresh(CanvasEntry& e);
    // Lays the canvas out when it changed (or, with structureOnly, when its elements did).
    void Layout(CanvasEntry& e, bool structureOnly);
    Finger* FindFinger(int id);
    Finger& NewFinger(int id);
    void ReleaseFinger(Finger& f);
    void RemoveGoneCanvases();
    // Lays out the canvases whose elements are new since their last layout (and only those).
    void LayoutNew();
    // Every usable canvas laid out (structureOnly: as Layout says), gone ones dropped first.
    void LayoutCanvases(bool structureOnly);
    PointerEventData Data(const PointerState& p, const Finger& f, GameObject* hit) const;
    void Press(const PointerState& p);
    void Release(const PointerState& p);
    void Move(const PointerState& p);
    void UpdateHover(const PointerState& p, Finger& f, GameObject* hit);
    void RouteKeys();
    void RunUpdates();

    Runtime& runtime_;
    int sampledListener_ = 0;
    int stageHook_ = 0;
    int lateHook_ = 0;
    bool canvasAdded_ = false;  // since the last layout
    std::vector<Canvas*> canvases_;
    std::vector<Component*> screens_;
    std::vector<std::unique_ptr<CanvasEntry>> entries_;
    int passDepth_ = 0;                       // passes over entries_ running now
    std::vector<CanvasEntry*> raycastOrder_;  // scratch, topmost first
    std::vector<PointerState> routed_;        // this frame's pointers
    std::vector<Finger> fingers_;
    std::vector<GameObject*> hoverNow_, hoverBefore_;  // scratch for UpdateHover
    Ref<InputField> focused_;
    Ref<Dropdown> expanded_;
    std::uint64_t canvasOrder_ = 0;
};

// Installs the runtime's UI module (and the input module it routes). Canvases in a runtime without
// it are a ModuleError.
void InstallUi(Runtime& rt);

}  // namespace engine
