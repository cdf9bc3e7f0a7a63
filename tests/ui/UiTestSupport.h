// Shared set-up of the UI tests: a runtime with one canvas, element builders and a component
// that records the pointer events it receives.
#pragma once

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

inline std::vector<std::string>& Events() {
    static std::vector<std::string> e;
    return e;
}

// Logs "<object name>:<event>" for every pointer event.
class Recorder : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerClickHandler,
                 public engine::IPointerEnterHandler,
                 public engine::IPointerExitHandler,
                 public engine::IDragHandler {
    BRIM_TYPE(TestRecorder)
  public:
    void OnPointerDown(const engine::PointerEventData&) override { Log("down"); }
    void OnPointerUp(const engine::PointerEventData&) override { Log("up"); }
    void OnPointerClick(const engine::PointerEventData&) override { Log("click"); }
    void OnPointerEnter(const engine::PointerEventData&) override { Log("enter"); }
    void OnPointerExit(const engine::PointerEventData&) override { Log("exit"); }
    void OnDrag(const engine::PointerEventData&) override { Log("drag"); }

  private:
    void Log(const char* what) { Events().push_back(gameObject()->name() + ":" + what); }
};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterUiTypes();
        engine::InstallUi(rt);
        Events().clear();
        canvasObject = rt.ActiveScene().CreateObject("Canvas");
        canvas = canvasObject->AddComponent<engine::Canvas>();
    }

    // An image element under parent (the canvas by default), centred on its anchors.
    engine::GameObject* Element(const std::string& name, engine::Vec2 anchored, engine::Vec2 size,
                                engine::GameObject* parent = nullptr, bool image = true) {
        engine::GameObject* o =
            rt.ActiveScene().CreateObject(name, &(parent ? parent : canvasObject)->transform());
        auto* rt_ = o->AddComponent<engine::RectTransform>();
        rt_->sizeDelta = size;
        rt_->SetAnchoredPosition(anchored);
        if (image)
            o->AddComponent<engine::Image>();
        return o;
    }

    void Frame(int n = 1) { rt.RunFrames(n, 1.0 / 60); }
    void Tap(engine::Vec2 p) {
        engine::Input::Play(engine::InputScript().Tap(p));
        Frame();
    }

    engine::Runtime rt;
    engine::GameObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
    // The default screen is the reference resolution: canvas units are pixels, (0, 0) at the centre.
    const engine::Vec2 center{540, 960};
};

}  // namespace uitest
