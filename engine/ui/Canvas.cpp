// Canvas scaling and placement over the screen.
#include "engine/ui/Canvas.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/UiModule.h"

#include <cmath>

namespace engine {

// Scales a root canvas to the screen and centres it there. scaleFactor blends the width and height
// ratios, size divides the screen by the result, and Sync writes the placement into the Transform.
// OnEnable registers the canvas with the UiModule and places it at once; OnDisable takes it out
// again.
void Canvas::Describe(Fields& f) {
    f.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::scaleFactor() const {
    Vec2 screen = Screen::size();
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f)
        return 1.0f;
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    float m = math::Clamp01(matchWidthOrHeight);
    // Blending in log space weighs doubling and halving alike: ratios 2 and 0.5 at match 0.5 give
    // 1.
    return std::exp2(lw + (lh - lw) * m);
}

Vec2 Canvas::size() const {
    return Screen::size() / scaleFactor();
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent()) {
        if (t->gameObject()->GetComponent<Canvas>())
            return false;
    }
    return true;
}

void Canvas::Sync() {
    if (!isRootCanvas())
        return;
    float s = scaleFactor();
    Vec2 screen = Screen::size();
    Transform& t = *transform();
    t.SetPositionAndRotation(Vec3(screen * 0.5f, 0.0f), math::Identity());
    Vec3 parentScale = t.parent() ? t.parent()->lossyScale() : Vec3(1.0f);
    // Dividing cancels the parent's scale: s = 2 under a parent scale of 4 gives 0.5 locally.
    t.SetLocalScale(Vec3(s / parentScale.x, s / parentScale.y, 1.0f / parentScale.z));
}

void Canvas::OnEnable() {
    RequireModule<UiModule>().AddCanvas(this);
    Sync();
}

void Canvas::OnDisable() {
    RequireModule<UiModule>().RemoveCanvas(this);
}

}  // namespace engine
