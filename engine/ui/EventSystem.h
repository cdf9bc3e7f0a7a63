// Pointer routing: each frame, after input is sampled, every finger's down, up, click, enter, leave
// and drag go to the topmost raycast-target element under it (and up its parents to the first
// object that handles the event). Components take part by implementing the handler interfaces.
// Fingers behave alike whether they come from touch or the mouse: a pointer exists while it is down.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <map>
#include <vector>

namespace engine {

class GameObject;
class Canvas;
class InputField;
class Dropdown;
struct PointerState;

struct PointerEventData {
    int pointerId = 0;
    Vec2 position{0.0f};
    Vec2 pressPosition{0.0f};
    Vec2 delta{0.0f};
    GameObject* pointerEnter = nullptr;  // the object hit under the pointer
    GameObject* pointerPress = nullptr;  // the object that took the press
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
// Up over the same object that took the down.
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& e) = 0;
};
class IPointerExitHandler {
  public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& e) = 0;
};
// Movement of a pointer that went down on this object.
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& e) = 0;
};
// Called once a frame right after routing, for live components under a canvas.
class IUiUpdate {
  public:
    virtual ~IUiUpdate() = default;
    virtual void OnUiUpdate() = 0;
};

// The UI state of one runtime: canvases, fingers on elements, the focused text field and the open
// dropdown. Created on first use in a runtime and gone with it.
class UiSystem {
  public:
    static UiSystem& Get();
    static UiSystem* Find();

    UiSystem();
    ~UiSystem();

    // Topmost raycast-target object under a screen point, over every canvas; null if none.
    GameObject* Raycast(const Vec2& screenPoint);
    // Brings every canvas's rect transforms in line with the screen and their layout values.
    void LayoutAll();
    // One routing pass over the sampled pointers (run by the input stage).
    void Route();

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    InputField* focused() const { return focused_.get(); }
    void SetFocus(InputField* field);
    Dropdown* expanded() const { return expanded_.get(); }
    void SetExpanded(Dropdown* d);

    // The objects pointer `id` is over now (the hit object first, then its parents).
    std::vector<GameObject*> Hovered(int id) const;
    GameObject* Pressed(int id) const;

  private:
    struct Finger {
        Ref<GameObject> press;  // took the down (or the click when nothing handles down)
        Ref<GameObject> click;  // handles the click, if the up lands on it again
        Ref<GameObject> drag;   // handles drags
        std::vector<Ref<GameObject>> hovered;
        bool consumed = false;  // the press closed a dropdown: nothing else happens until up
        Vec2 pressPosition{0.0f};
    };

    PointerEventData Data(const PointerState& p, const Finger& f, GameObject* hit) const;
    void Press(const PointerState& p);
    void Release(const PointerState& p);
    void Move(const PointerState& p);
    void UpdateHover(const PointerState& p, Finger& f, GameObject* hit);
    void RouteKeys();
    void RunUpdates();

    std::vector<Canvas*> canvases_;
    std::map<int, Finger> fingers_;
    Ref<InputField> focused_;
    Ref<Dropdown> expanded_;
    std::uint64_t canvasOrder_ = 0;
    std::map<Canvas*, std::uint64_t> canvasSerial_;
};

}  // namespace engine
