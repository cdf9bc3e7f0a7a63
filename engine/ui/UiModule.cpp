// Pointer routing, layout after each frame, focus and the open dropdown of a runtime's UI.
#include "engine/ui/UiModule.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

#include <algorithm>

namespace engine {

namespace {

bool Usable(const Component* c) {
    return c && !c->IsDestroying() && c->isActiveAndEnabled();
}

template <class H>
bool Handles(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (dynamic_cast<H*>(c.get()) && Usable(c.get()))
            return true;
    }
    return false;
}

// The first object from `from` up its parents with a live handler of H.
template <class H>
GameObject* FindHandler(GameObject* from) {
    for (GameObject* o = from; o;
         o = o->transform().parent() ? o->transform().parent()->gameObject() : nullptr) {
        if (!o->IsDestroying() && Handles<H>(*o))
            return o;
    }
    return nullptr;
}

// Calls fn on every live H of o.
template <class H, class F>
void Deliver(GameObject* o, F&& fn) {
    if (!o || o->IsDestroying())
        return;
    std::vector<Component*> comps;
    for (const auto& c : o->components())
        comps.push_back(c.get());
    for (Component* c : comps) {
        if (!Usable(c))
            continue;
        if (auto* h = dynamic_cast<H*>(c))
            fn(*h);
    }
}

GameObject* ParentOf(GameObject* o) {
    Transform* p = o->transform().parent();
    return p ? p->gameObject() : nullptr;
}

}  // namespace

UiModule::UiModule(Runtime& rt) : runtime_(rt) {
    sampledListener_ = rt.Module<InputModule>().AddSampledListener([this] { Route(); });
    stageHook_ = rt.AddStageHook(FrameStage::AfterFrame, [this] { LayoutAll(); });
    // A canvas that came after the layout (a scene loaded at the frame's end, a hook's screen) is laid
    // out before the frame is drawn, so that it never shows one frame with its elements unplaced.
    lateHook_ = rt.AddStageHook(FrameStage::EndOfFrame, [this] {
        if (canvasAdded_)
            LayoutAll();
    });
}

UiModule::~UiModule() {
    runtime_.RemoveStageHook(stageHook_);
    runtime_.RemoveStageHook(lateHook_);
    if (InputModule* in = runtime_.FindModule<InputModule>())
        in->RemoveSampledListener(sampledListener_);
}

void UiModule::AddCanvas(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) != canvases_.end())
        return;
    canvases_.push_back(c);
    canvasSerial_[c] = ++canvasOrder_;
    canvasAdded_ = true;
}

void UiModule::RemoveCanvas(Canvas* c) {
    std::erase(canvases_, c);
    canvasSerial_.erase(c);
}

void UiModule::SetFocus(InputField* field) {
    InputField* old = focused_.get();
    if (old == field)
        return;
    focused_ = Ref<InputField>(field);
    if (old && !old->IsDestroying())
        old->onEndEdit.Invoke(old->text());
}

void UiModule::SetExpanded(Dropdown* d) {
    expanded_ = Ref<Dropdown>(d);
}

void UiModule::LayoutAll() {
    canvasAdded_ = false;
    std::vector<Canvas*> todo = canvases_;
    for (Canvas* c : todo) {
        if (!Usable(c) || !c->isRootCanvas())
            continue;
        c->Sync();
        for (RectTransform* rt : c->gameObject()->GetComponentsInChildren<RectTransform>(false))
            rt->Sync();
    }
}

GameObject* UiModule::Raycast(const Vec2& screenPoint) {
    std::vector<Canvas*> order;
    for (Canvas* c : canvases_) {
        if (Usable(c) && c->isRootCanvas())
            order.push_back(c);
    }
    std::stable_sort(order.begin(), order.end(), [this](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder)
            return a->sortingOrder > b->sortingOrder;
        return canvasSerial_[a] > canvasSerial_[b];
    });
    for (Canvas* c : order) {
        GameObject* best = nullptr;
        // Children draw over their parents and later siblings over earlier ones: the last hit wins.
        for (Graphic* g : c->gameObject()->GetComponentsInChildren<Graphic>(false)) {
            if (!g->IsDestroying() && g->HitBy(screenPoint))
                best = g->gameObject();
        }
        if (best)
            return best;
    }
    return nullptr;
}

PointerEventData UiModule::Data(const PointerState& p, const Finger& f, GameObject* hit) const {
    PointerEventData e;
    e.pointerId = p.id;
    e.position = p.position;
    e.pressPosition = f.pressPosition;
    e.delta = p.delta;
    e.pointerEnter = hit;
    e.pointerPress = f.press.get();
    return e;
}

void UiModule::UpdateHover(const PointerState& p, Finger& f, GameObject* hit) {
    std::vector<GameObject*> now;
    for (GameObject* o = hit; o; o = ParentOf(o))
        now.push_back(o);
    std::vector<GameObject*> before;
    for (const auto& r : f.hovered) {
        if (GameObject* o = r.get(); o && !o->IsDestroying())
            before.push_back(o);
    }
    PointerEventData e = Data(p, f, hit);
    for (GameObject* o : before) {
        if (std::find(now.begin(), now.end(), o) == now.end()) {
            Deliver<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
        }
    }
    for (GameObject* o : now) {
        if (std::find(before.begin(), before.end(), o) == before.end()) {
            Deliver<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
        }
    }
    f.hovered.clear();
    for (GameObject* o : now)
        f.hovered.emplace_back(o);
}

void UiModule::Press(const PointerState& p) {
    Finger& f = fingers_[p.id];
    f = Finger{};
    f.pressPosition = p.position;
    // An open dropdown takes the next press: an option picks it, anywhere else just closes it.
    if (Dropdown* d = expanded_.get(); d && !d->IsDestroying()) {
        int option = d->OptionAt(p.position);
        d->Hide();
        if (option >= 0)
            d->SetValue(option);
        f.consumed = true;
        return;
    }
    GameObject* hit = Raycast(p.position);
    UpdateHover(p, f, hit);
    GameObject* down = FindHandler<IPointerDownHandler>(hit);
    GameObject* click = FindHandler<IPointerClickHandler>(hit);
    f.press = Ref<GameObject>(down ? down : click);
    f.click = Ref<GameObject>(click);
    f.drag = Ref<GameObject>(FindHandler<IDragHandler>(hit));
    // A press anywhere but on the focused text field ends its edit.
    if (InputField* field = focused_.get(); field && (!click || click != field->gameObject()))
        SetFocus(nullptr);
    PointerEventData e = Data(p, f, hit);
    if (down)
        Deliver<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void UiModule::Release(const PointerState& p) {
    auto it = fingers_.find(p.id);
    if (it == fingers_.end())
        return;
    Finger f = std::move(it->second);
    fingers_.erase(it);
    if (f.consumed)
        return;
    GameObject* hit = Raycast(p.position);
    PointerEventData e = Data(p, f, hit);
    if (GameObject* press = f.press.get()) {
        Deliver<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    }
    GameObject* clickUnder = FindHandler<IPointerClickHandler>(hit);
    if (clickUnder && clickUnder == f.click.get()) {
        Deliver<IPointerClickHandler>(clickUnder, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
    // The finger is gone: it leaves whatever it was over.
    UpdateHover(p, f, nullptr);
}

void UiModule::Move(const PointerState& p) {
    auto it = fingers_.find(p.id);
    if (it == fingers_.end())
        it = fingers_.emplace(p.id, Finger{}).first;  // down before the UI existed
    Finger& f = it->second;
    if (f.consumed)
        return;
    GameObject* hit = Raycast(p.position);
    UpdateHover(p, f, hit);
    if (p.delta != Vec2(0.0f)) {
        PointerEventData e = Data(p, f, hit);
        if (GameObject* drag = f.drag.get()) {
            Deliver<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
        }
    }
}

void UiModule::RouteKeys() {
    InputField* field = focused_.get();
    if (!field)
        return;
    if (field->IsDestroying() || !field->IsInteractable()) {
        SetFocus(nullptr);
        return;
    }
    std::string typed = Input::inputString();
    if (!typed.empty())
        field->Type(typed);
    if (Input::GetKeyDown(Key::Backspace))
        field->Backspace();
    if (Input::GetKeyDown(Key::Return))
        SetFocus(nullptr);
}

void UiModule::RunUpdates() {
    std::vector<Canvas*> todo = canvases_;
    for (Canvas* c : todo) {
        if (!Usable(c) || !c->isRootCanvas())
            continue;
        for (IUiUpdate* u : c->gameObject()->GetComponentsInChildren<IUiUpdate>(false)) {
            if (Usable(dynamic_cast<Component*>(u)))
                u->OnUiUpdate();
        }
    }
}

void UiModule::Route() {
    LayoutAll();
    // A copy (kept between frames): a handler may reset the input under the loop.
    routed_.assign(runtime_.Module<InputModule>().pointers().begin(),
                   runtime_.Module<InputModule>().pointers().end());
    for (const PointerState& p : routed_) {
        if (p.wentUp && p.wasHeld)
            Release(p);
        if (p.wentDown) {
            Press(p);
            if (!p.held)
                Release(p);
        } else if (p.held) {
            Move(p);
        }
    }
    // Fingers the input no longer knows (input was reset): they leave without a click.
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        bool known = std::any_of(routed_.begin(), routed_.end(),
                                 [&](const PointerState& p) { return p.id == it->first; });
        if (known) {
            ++it;
            continue;
        }
        PointerState gone;
        gone.id = it->first;
        UpdateHover(gone, it->second, nullptr);
        it = fingers_.erase(it);
    }
    RouteKeys();
    RunUpdates();
}

std::vector<GameObject*> UiModule::Hovered(int id) const {
    std::vector<GameObject*> out;
    auto it = fingers_.find(id);
    if (it == fingers_.end())
        return out;
    for (const auto& r : it->second.hovered) {
        if (GameObject* o = r.get())
            out.push_back(o);
    }
    return out;
}

GameObject* UiModule::Pressed(int id) const {
    auto it = fingers_.find(id);
    return it == fingers_.end() ? nullptr : it->second.press.get();
}

void InstallUi(Runtime& rt) {
    InstallInput(rt);
    rt.InstallModule<UiModule>(rt);
}

}  // namespace engine
