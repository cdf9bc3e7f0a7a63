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

// Calls fn on every live H of o (the components o had when the call began).
template <class H, class F>
void Deliver(GameObject* o, F&& fn) {
    if (!o || o->IsDestroying())
        return;
    const std::size_t count = o->components().size();
    for (std::size_t i = 0; i < count && i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!Usable(c))
            continue;
        if (auto* h = dynamic_cast<H*>(c))
            fn(*h);
    }
}

// Appends the rects, graphics and per-frame updates of o's active subtree, parents first.
template <class Entry>
void Collect(const GameObject& o, Entry& e) {
    if (!o.activeInHierarchy() || o.IsDestroying())
        return;
    for (const auto& owned : o.components()) {
        Component* c = owned.get();
        if (c->IsDestroying())
            continue;
        if (auto* r = dynamic_cast<RectTransform*>(c))
            e.rects.push_back(r);
        if (auto* g = dynamic_cast<Graphic*>(c))
            e.graphics.push_back({g, nullptr});
        if (auto* u = dynamic_cast<IUiUpdate*>(c))
            e.updates.push_back({c, u});
    }
    for (Transform* child : o.transform().children())
        Collect(*child->gameObject(), e);
}

// Components under o, active or not: the most the lists of o's canvas can hold until its tree grows.
std::size_t ComponentsUnder(const GameObject& o) {
    std::size_t n = o.components().size();
    for (Transform* child : o.transform().children())
        n += ComponentsUnder(*child->gameObject());
    return n;
}

GameObject* ParentOf(GameObject* o) {
    Transform* p = o->transform().parent();
    return p ? p->gameObject() : nullptr;
}

}  // namespace

UiModule::UiModule(Runtime& rt) : runtime_(rt) {
    screens_.reserve(16);
    // Room for a hand's fingers (each slot with its hover chain's), deep hover chains and the canvases
    // a pointer is tested against, so the first touch allocates nothing.
    fingers_.resize(kFingerRoom);
    for (Finger& f : fingers_)
        f.hovered.reserve(kHoverRoom);
    routed_.reserve(kFingerRoom);
    raycastOrder_.reserve(16);
    hoverNow_.reserve(kHoverRoom);
    hoverBefore_.reserve(kHoverRoom);
    sampledListener_ = rt.Module<InputModule>().AddSampledListener([this] { Route(); });
    stageHook_ = rt.AddStageHook(FrameStage::AfterFrame, [this] { LayoutAll(); });
    // A canvas that came after the layout (a scene loaded at the frame's end, a hook's screen) is laid
    // out before the frame is drawn, so that it never shows one frame with its elements unplaced.
    lateHook_ = rt.AddStageHook(FrameStage::EndOfFrame, [this] {
        if (canvasAdded_)
            LayoutNew();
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
    canvasAdded_ = true;
    CanvasEntry* slot = nullptr;
    if (passDepth_ == 0) {
        for (auto& e : entries_) {
            if (!e->canvas) {
                slot = e.get();  // a free slot keeps its lists' room
                break;
            }
        }
    }
    if (!slot)
        slot = entries_.emplace_back(std::make_unique<CanvasEntry>()).get();
    slot->canvas = c;
    slot->order = ++canvasOrder_;
    slot->built = false;
    slot->laidOut = false;
}

void UiModule::AddScreen(Component* screen) {
    if (std::find(screens_.begin(), screens_.end(), screen) == screens_.end())
        screens_.push_back(screen);
}

void UiModule::RemoveScreen(Component* screen) {
    std::erase(screens_, screen);
}

void UiModule::RemoveCanvas(Canvas* c) {
    std::erase(canvases_, c);
    for (auto& e : entries_) {
        if (e->canvas == c)
            e->canvas = nullptr;
    }
}

void UiModule::RemoveGoneCanvases() {
    if (passDepth_ > 0)
        return;
    for (auto& e : entries_) {
        if (!e->canvas) {
            e->rects.clear();
            e->graphics.clear();
            e->updates.clear();
        }
    }
}

void UiModule::Refresh(CanvasEntry& e) {
    // Only a change in the canvas's own tree can change its lists (or whether it is a root canvas).
    std::uint64_t serial = e.canvas->transform()->rootTreeSerial();
    if (e.built && e.builtAt == serial)
        return;
    e.rects.clear();
    e.graphics.clear();
    e.updates.clear();
    // Room for the whole tree, its inactive parts included, and half as much again: a panel shown in
    // play (the HUD at the first touch, a menu at the level's end) or a few pooled copies put under
    // the canvas (coins flying to a counter) then fit in the room taken while the level loaded.
    const std::size_t tree = ComponentsUnder(*e.canvas->gameObject());
    const std::size_t room = tree + tree / 2 + 16;
    if (e.rects.capacity() < tree)
        e.rects.reserve(room);
    if (e.graphics.capacity() < tree)
        e.graphics.reserve(room);
    if (e.updates.capacity() < tree)
        e.updates.reserve(room);
    e.root = e.canvas->isRootCanvas();
    Collect(*e.canvas->gameObject(), e);
    for (Target& t : e.graphics)
        t.rect = t.graphic->GetComponent<RectTransform>();
    e.built = true;
    e.builtAt = serial;
    e.laidOut = false;
}

void UiModule::Layout(CanvasEntry& e, bool structureOnly) {
    Refresh(e);
    if (!e.root)
        return;
    bool changed = !e.laidOut || e.canvas->PlacementChanged();
    // Parents come before their children in the list, so while nothing has changed every parent rect
    // of the one checked is known unchanged.
    for (std::size_t i = 0; !changed && !structureOnly && i < e.rects.size(); ++i)
        changed = e.rects[i]->LayoutChanged(true);
    if (!changed)
        return;
    e.canvas->Sync();
    for (std::size_t i = 0; i < e.rects.size(); ++i)
        e.rects[i]->Sync();
    e.laidOut = true;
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
    LayoutCanvases(false);
}

void UiModule::LayoutNew() {
    LayoutCanvases(true);
}

void UiModule::LayoutCanvases(bool structureOnly) {
    canvasAdded_ = false;
    RemoveGoneCanvases();
    ++passDepth_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        CanvasEntry& e = *entries_[i];
        if (Usable(e.canvas))
            Layout(e, structureOnly);
    }
    --passDepth_;
}

GameObject* UiModule::Raycast(const Vec2& screenPoint) {
    ++passDepth_;
    raycastOrder_.clear();
    for (auto& owned : entries_) {
        CanvasEntry& e = *owned;
        if (!Usable(e.canvas))
            continue;
        Refresh(e);
        if (e.root)
            raycastOrder_.push_back(&e);
    }
    // Higher sorting order first, then the later canvas; a handful of canvases, sorted in place.
    auto above = [](const CanvasEntry* a, const CanvasEntry* b) {
        if (a->canvas->sortingOrder != b->canvas->sortingOrder)
            return a->canvas->sortingOrder > b->canvas->sortingOrder;
        return a->order > b->order;
    };
    for (std::size_t i = 1; i < raycastOrder_.size(); ++i) {
        for (std::size_t j = i; j > 0 && above(raycastOrder_[j], raycastOrder_[j - 1]); --j)
            std::swap(raycastOrder_[j], raycastOrder_[j - 1]);
    }
    GameObject* best = nullptr;
    for (CanvasEntry* e : raycastOrder_) {
        // Children draw over their parents and later siblings over earlier ones: the last hit wins.
        for (const Target& t : e->graphics) {
            Graphic* g = t.graphic;
            if (t.rect && !g->IsDestroying() && g->raycastTarget() && g->isActiveAndEnabled() &&
                t.rect->ContainsScreenPoint(screenPoint))
                best = g->gameObject();
        }
        if (best)
            break;
    }
    --passDepth_;
    return best;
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
    std::vector<GameObject*>& now = hoverNow_;
    std::vector<GameObject*>& before = hoverBefore_;
    now.clear();
    before.clear();
    for (GameObject* o = hit; o; o = ParentOf(o))
        now.push_back(o);
    for (const auto& r : f.hovered) {
        if (GameObject* o = r.get(); o && !o->IsDestroying())
            before.push_back(o);
    }
    PointerEventData e = Data(p, f, hit);
    // Handlers never route pointers, so the scratch lists stay as they are during the calls.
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

UiModule::Finger* UiModule::FindFinger(int id) {
    for (Finger& f : fingers_) {
        if (f.down && f.id == id)
            return &f;
    }
    return nullptr;
}

UiModule::Finger& UiModule::NewFinger(int id) {
    Finger* slot = nullptr;
    for (Finger& f : fingers_) {
        if (!f.down) {
            slot = &f;
            break;
        }
    }
    if (!slot) {
        slot = &fingers_.emplace_back();
        slot->hovered.reserve(kHoverRoom);
    }
    // A reused slot keeps its hover list's room.
    slot->id = id;
    slot->down = true;
    slot->press = {};
    slot->click = {};
    slot->drag = {};
    slot->hovered.clear();
    slot->consumed = false;
    slot->pressPosition = Vec2(0.0f);
    return *slot;
}

void UiModule::ReleaseFinger(Finger& f) {
    f.down = false;
    f.press = {};
    f.click = {};
    f.drag = {};
    f.hovered.clear();
}

void UiModule::Press(const PointerState& p) {
    Finger* known = FindFinger(p.id);
    Finger& f = known ? *known : NewFinger(p.id);
    if (known) {
        ReleaseFinger(f);  // down again without an up: it starts afresh
        f.down = true;
        f.consumed = false;
    }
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
    Finger* found = FindFinger(p.id);
    if (!found)
        return;
    Finger& f = *found;
    f.down = false;  // gone for everyone asking from here on; the slot is only reused by a press
    if (f.consumed) {
        ReleaseFinger(f);
        return;
    }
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
    ReleaseFinger(f);
}

void UiModule::Move(const PointerState& p) {
    Finger* known = FindFinger(p.id);
    Finger& f = known ? *known : NewFinger(p.id);  // down before the UI existed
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
    ++passDepth_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        CanvasEntry& e = *entries_[i];
        if (!Usable(e.canvas))
            continue;
        Refresh(e);
        if (!e.root)
            continue;
        // By index: an update may change the hierarchy, and the lists are rebuilt at the next pass.
        const std::size_t count = e.updates.size();
        for (std::size_t k = 0; k < count && k < e.updates.size(); ++k) {
            if (Usable(e.updates[k].component))
                e.updates[k].update->OnUiUpdate();
        }
    }
    --passDepth_;
}

void UiModule::Route() {
    // The after-frame layout placed everything that changed during the last frame; what came since
    // (a scene load, objects made at the end of the frame) is placed now.
    LayoutNew();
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
    for (Finger& f : fingers_) {
        if (!f.down ||
            std::any_of(routed_.begin(), routed_.end(), [&](const PointerState& p) { return p.id == f.id; }))
            continue;
        PointerState gone;
        gone.id = f.id;
        f.down = false;
        UpdateHover(gone, f, nullptr);
        ReleaseFinger(f);
    }
    RouteKeys();
    RunUpdates();
}

std::vector<GameObject*> UiModule::Hovered(int id) const {
    std::vector<GameObject*> out;
    const Finger* f = nullptr;
    for (const Finger& g : fingers_) {
        if (g.down && g.id == id)
            f = &g;
    }
    if (!f)
        return out;
    for (const auto& r : f->hovered) {
        if (GameObject* o = r.get())
            out.push_back(o);
    }
    return out;
}

GameObject* UiModule::Pressed(int id) const {
    for (const Finger& f : fingers_) {
        if (f.down && f.id == id)
            return f.press.get();
    }
    return nullptr;
}

void InstallUi(Runtime& rt) {
    InstallInput(rt);
    rt.InstallModule<UiModule>(rt);
}

}  // namespace engine
