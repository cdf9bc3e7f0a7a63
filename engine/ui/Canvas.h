// A canvas: the root of a UI hierarchy drawn over the screen. It scales its reference resolution
// (portrait 1080 x 1920 by default) to the screen and places itself so that positions below it are
// screen pixels. Canvases with a higher sorting order lie on top.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Types.h"

namespace engine {

class Canvas final : public Component {
    BRIM_TYPE(Canvas)
  public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 scales by width, 1 by height, between blends the two (logarithmically).
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas size in canvas units (the screen divided by the scale factor).
    Vec2 size() const;
    // A canvas not inside another canvas.
    bool isRootCanvas() const;
    // Places a root canvas over the screen; nested canvases only lay out like a rect.
    void Sync();
    // The screen, the scaling values or the canvas's Transform differ from what the last Sync left.
    bool PlacementChanged() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Fields& f);

  private:
    struct Placed {
        Vec2 screen{-1.0f};
        Vec2 reference{0.0f};
        float match = 0;
        Vec3 position{0.0f};
        Vec3 scale{0.0f};
        Quat rotation{1, 0, 0, 0};
    };
    Placed placed_;
};

}  // namespace engine
