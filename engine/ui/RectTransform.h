// The layout of a UI element, beside its object's Transform: anchors in the parent's rect, a pivot,
// the anchored position of the pivot and the size. The Transform's local position follows the
// layout; when something else moves the Transform (a tween, game code) the layout adopts the move.
// Under a canvas, world positions are screen pixels (origin bottom-left).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

class Canvas;
class Runtime;

struct UiRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(const Vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// What content stores for the anchored position; copies also carry the Transform position the
// layout last saw, so a copy placed somewhere explicitly keeps that place.
struct RectPlacement {
    Vec2 anchored{0.0f};
    Vec2 seenLocal{0.0f};
    bool hasSeen = false;
};

template <>
struct FieldCodec<RectPlacement> : PlainCopy<RectPlacement> {
    static void Read(const Json& j, RectPlacement& v, ReadContext& ctx);
    static void Write(const RectPlacement& v, Json& out, WriteContext& ctx);
};

class RectTransform final : public Component {
    BRIM_TYPE(RectTransform)
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(const Vec2& p);
    // Size of the rect in its own units (the parent's, before this object's scale).
    Vec2 size() const;
    // The rect in this object's local space (origin at the pivot).
    UiRect rect() const;

    // Screen-space queries (pixels). They lay out this element's parent chain first.
    UiRect ScreenRect();
    Vec2 ScreenCenter();
    Vec2 ScreenToLocal(const Vec2& screenPoint);
    // Exact under the element's rotation and scale.
    bool ContainsScreenPoint(const Vec2& screenPoint);

    // Applies the layout to the Transform (or adopts an outside move of the Transform).
    void Sync();
    // Something Sync would act on differs from what the last Sync saw: a layout value, the
    // Transform's local position, or the parent rect's size. With parentsChecked the caller has just
    // found every rect above this one unchanged since its last Sync (and the canvas too), so a parent
    // rect's size is the one seen then and is not worked out again.
    bool LayoutChanged(bool parentsChecked = false) const;
    // Sync of every ancestor's rect transform (and the canvas), then this one.
    void SyncChain();

    // The canvas at the root of this element's hierarchy, if any.
    Canvas* rootCanvas() const;

    static void Describe(Fields& f);

  private:
    // Where this element sits among canvases and rects, looked up again only after a hierarchy change
    // in its own tree (the tree's serial) instead of on every layout call.
    struct Links {
        const Runtime* runtime = nullptr;
        std::uint64_t serial = 0;  // the tree's serial the links were found at
        Canvas* canvas = nullptr;  // a canvas on this object
        bool driven = false;       // that canvas is a root canvas: it places this object
        const RectTransform* parentRect = nullptr;
        const Canvas* parentCanvas = nullptr;  // on the parent, when the parent has no rect
        RectTransform* upRect = nullptr;       // the nearest ancestor with a rect
        Canvas* upCanvas = nullptr;            // the nearest ancestor canvas, when no rect is nearer
    };
    // What the last Sync saw, for LayoutChanged.
    struct Seen {
        Vec2 anchorMin{0.0f}, anchorMax{0.0f}, pivot{0.0f}, sizeDelta{0.0f}, anchored{0.0f};
        Vec2 parentSize{-1.0f};
    };

    const Links& links() const;
    RectPlacement placement() const;
    void SetPlacement(RectPlacement p);
    // Size and pivot of the parent's rect (zero size without a parent rect).
    void ParentRect(Vec2& size, Vec2& pivot) const;
    Vec2 AnchorReference() const;
    bool DrivenByCanvas() const;

    Vec2 anchored_{0.0f};
    Vec2 seenLocal_{0.0f};
    bool hasSeen_ = false;
    mutable Links links_;
    Seen seen_;
};

}  // namespace engine
