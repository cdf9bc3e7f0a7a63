// Rect layout: anchors and pivot against the parent's rect, and the screen-space queries.
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

#include <algorithm>

namespace engine {

// Works out where a UI element sits from its anchors, pivot and parent rect, and keeps that in
// step with the Transform's local position. Sync either writes the computed position or, when the
// Transform is no longer where the layout last saw it, turns the new position back into an
// anchored one. AnchorReference and ParentRect supply the geometry for both directions, and
// links() caches the hierarchy lookups they rest on. The screen queries run SyncChain first, so
// the world matrices they use reflect the current layout of the ancestors.
void FieldCodec<RectPlacement>::Read(const Json& j, RectPlacement& v, ReadContext& ctx) {
    v = RectPlacement{};
    FieldCodec<Vec2>::Read(j, v.anchored, ctx);
}

// Only the anchored position is stored. Read leaves hasSeen false, so the first Sync after loading
// places the Transform from the anchors instead of adopting its position.
void FieldCodec<RectPlacement>::Write(const RectPlacement& v, Json& out, WriteContext& ctx) {
    FieldCodec<Vec2>::Write(v.anchored, out, ctx);
}

void RectTransform::Describe(Fields& f) {
    f.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Property("anchoredPosition", &RectTransform::placement, &RectTransform::SetPlacement);
}

// Pairs the anchored position with the local position it belongs to. If a copy's Transform is then
// put elsewhere, it differs from seenLocal and the next Sync adopts the new place.
RectPlacement RectTransform::placement() const {
    RectPlacement p;
    p.anchored = anchoredPosition();
    p.seenLocal = Vec2(transform()->localPosition());
    p.hasSeen = true;
    return p;
}

void RectTransform::SetPlacement(RectPlacement p) {
    anchored_ = p.anchored;
    seenLocal_ = p.seenLocal;
    hasSeen_ = p.hasSeen;
}

const RectTransform::Links& RectTransform::links() const {
    const Scene* scene = gameObject()->scene();
    const Runtime* rt = scene ? scene->runtime() : nullptr;
    // The links are the rect's own tree's: only a change in that tree can move them.
    std::uint64_t serial = transform()->rootTreeSerial();
    // The cache holds only for the same runtime and an unchanged tree serial; the raw pointers in
    // it must not be used past that.
    if (rt && links_.runtime == rt && links_.serial == serial)
        return links_;
    Links l;
    l.runtime = rt;
    l.serial = serial;
    l.canvas = GetComponent<Canvas>();
    l.driven = l.canvas && l.canvas->isRootCanvas();
    if (Transform* parent = transform()->parent()) {
        l.parentRect = parent->gameObject()->GetComponent<RectTransform>();
        if (!l.parentRect)
            l.parentCanvas = parent->gameObject()->GetComponent<Canvas>();
    }
    // A nested canvas without a rect places nothing; the walk goes on above it.
    for (Transform* t = transform()->parent(); t && !l.upRect && !l.upCanvas; t = t->parent()) {
        // A rect wins over a canvas on the same object, since its own Sync passes on to that
        // canvas when it is driven.
        l.upRect = t->gameObject()->GetComponent<RectTransform>();
        if (Canvas* c = l.upRect ? nullptr : t->gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas())
            l.upCanvas = c;
    }
    links_ = l;
    if (!rt)
        links_.runtime = nullptr;  // outside a running scene nothing tells of changes: look up each time
    return links_;
}

bool RectTransform::DrivenByCanvas() const {
    return links().driven;
}

// The walk starts at this object and does not stop at the first canvas, so the topmost one is
// returned.
Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = transform(); t; t = t->parent()) {
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>())
            found = c;
    }
    return found;
}

void RectTransform::ParentRect(Vec2& size, Vec2& pivotOut) const {
    size = Vec2(0.0f);
    pivotOut = Vec2(0.5f);
    const Links& l = links();
    if (const RectTransform* prt = l.parentRect) {
        size = prt->size();
        // A parent placed by its canvas has its origin at the centre, whatever its pivot field
        // says.
        pivotOut = prt->DrivenByCanvas() ? Vec2(0.5f) : prt->pivot;
    } else if (const Canvas* c = l.parentCanvas) {
        size = c->size();
    }
}

Vec2 RectTransform::size() const {
    if (const Links& l = links(); l.driven)
        return l.canvas->size();
    Vec2 ps, pp;
    ParentRect(ps, pp);
    // Anchors that coincide leave just sizeDelta. Anchors 0 and 1 in a parent 1000 wide with
    // sizeDelta -40 give 960.
    return (anchorMax - anchorMin) * ps + sizeDelta;
}

UiRect RectTransform::rect() const {
    Vec2 s = size();
    Vec2 p = DrivenByCanvas() ? Vec2(0.5f) : pivot;
    UiRect r;
    // Puts the pivot at the local origin: width 200 with pivot 0.25 spans -50 to 150.
    r.min = -p * s;
    r.max = r.min + s;
    return r;
}

// The point, in the parent's local space, from which the anchored position is measured. For a
// parent 400 wide with pivot 0.5, anchors 0.25 and 0.75 lie at -100 and 100; a pivot of 0.25 here
// gives -50.
Vec2 RectTransform::AnchorReference() const {
    Vec2 ps, pp;
    ParentRect(ps, pp);
    Vec2 parentMin = -pp * ps;
    Vec2 aMin = parentMin + anchorMin * ps;
    Vec2 aMax = parentMin + anchorMax * ps;
    return aMin + (aMax - aMin) * pivot;
}

// An outside move not yet synced is already reflected here, but it is stored only by Sync.
Vec2 RectTransform::anchoredPosition() const {
    Vec2 cur(transform()->localPosition());
    if (hasSeen_ && cur != seenLocal_)
        return cur - AnchorReference();
    return anchored_;
}

void RectTransform::SetAnchoredPosition(const Vec2& p) {
    anchored_ = p;
    Vec3 lp = transform()->localPosition();
    Vec2 want = AnchorReference() + p;
    transform()->SetLocalPosition(Vec3(want, lp.z));
    // Recording the written position keeps the next Sync from taking it for an outside move.
    seenLocal_ = want;
    hasSeen_ = true;
}

bool RectTransform::LayoutChanged(bool parentsChecked) const {
    const Links& l = links();
    if (l.driven)
        return false;  // its canvas is checked on its own
    // Before the first layout there is nothing to compare with, so this counts as changed.
    if (!hasSeen_ || Vec2(transform()->localPosition()) != seenLocal_)
        return true;
    if (anchorMin != seen_.anchorMin || anchorMax != seen_.anchorMax || pivot != seen_.pivot ||
        sizeDelta != seen_.sizeDelta || anchored_ != seen_.anchored)
        return true;
    if (parentsChecked && l.parentRect)
        return false;  // the parent's size follows from values just found unchanged
    Vec2 ps, pp;
    ParentRect(ps, pp);
    return ps != seen_.parentSize;
}

void RectTransform::Sync() {
    if (const Links& l = links(); l.driven) {
        l.canvas->Sync();
        return;
    }
    Vec3 lp = transform()->localPosition();
    Vec2 cur(lp);
    // Seen at x 10 and now at 30 with the reference at 5, the element gets anchored x 25. This
    // check must come before the layout is applied, or a tween's move would be overwritten.
    if (hasSeen_ && cur != seenLocal_) {
        // Moved by someone else: the move stands.
        anchored_ = cur - AnchorReference();
    } else {
        Vec2 want = AnchorReference() + anchored_;
        // Writes only on a real difference, and keeps z, which the layout does not control.
        if (want != cur)
            transform()->SetLocalPosition(Vec3(want, lp.z));
        cur = want;
    }
    // After either branch this matches the Transform, so a repeated Sync with nothing changed does
    // no write.
    seenLocal_ = cur;
    hasSeen_ = true;
    Vec2 ps, pp;
    ParentRect(ps, pp);
    seen_ = {anchorMin, anchorMax, pivot, sizeDelta, anchored_, ps};
}

void RectTransform::SyncChain() {
    // Ancestors first, from the top down.
    const Links& l = links();
    // The recursion climbs rect by rect and syncs on the way back, because an element's size and
    // reference depend on its parent's rect.
    if (l.upRect) {
        l.upRect->SyncChain();
    } else if (l.upCanvas) {
        l.upCanvas->Sync();
    }
    Sync();
}

// The result is the axis-aligned box around the four transformed corners, so a rotated element
// gets a larger box than its own shape: a 100 by 100 square on screen turned by 45 degrees spans
// about 141.
UiRect RectTransform::ScreenRect() {
    SyncChain();
    UiRect r = rect();
    const Transform& t = *transform();
    Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    UiRect out;
    for (int i = 0; i < 4; ++i) {
        Vec2 p(t.TransformPoint(Vec3(corners[i], 0.0f)));
        if (i == 0) {
            out.min = out.max = p;
        } else {
            out.min = glm::min(out.min, p);
            out.max = glm::max(out.max, p);
        }
    }
    return out;
}

Vec2 RectTransform::ScreenCenter() {
    SyncChain();
    return Vec2(transform()->TransformPoint(Vec3(rect().center(), 0.0f)));
}

Vec2 RectTransform::ScreenToLocal(const Vec2& screenPoint) {
    SyncChain();
    return Vec2(transform()->InverseTransformPoint(Vec3(screenPoint, 0.0f)));
}

bool RectTransform::ContainsScreenPoint(const Vec2& screenPoint) {
    Vec3 s = transform()->lossyScale();
    // A zero scale flattens the element to nothing and has no inverse for ScreenToLocal to use.
    if (s.x == 0.0f || s.y == 0.0f)
        return false;
    // Testing in local space reduces rotation and scale to a plain range check; points on the edge
    // count as inside.
    return rect().Contains(ScreenToLocal(screenPoint));
}

}  // namespace engine
