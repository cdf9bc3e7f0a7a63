// What pointer routing hands to UI components: the event data and the handler interfaces components
// implement to take part (down, up, click, enter, exit, drag), and the once-a-frame UI update.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class GameObject;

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

}  // namespace engine
