// Cameras: projection and clearing settings a renderer reads, and the stack of overlay cameras a base
// camera draws on top of its own image (in stack order).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <vector>

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
template <>
struct EnumNames<CameraClearFlags> {
    static constexpr std::array<std::string_view, 4> names{"Skybox", "SolidColor", "Depth", "Nothing"};
};

enum class CameraRenderType { Base, Overlay };
template <>
struct EnumNames<CameraRenderType> {
    static constexpr std::array<std::string_view, 2> names{"Base", "Overlay"};
};

class Camera : public Component {
    BRIM_TYPE(Camera)
  public:
    // The first enabled camera tagged "MainCamera" in the running scenes; null when there is none.
    static Camera* main();

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    float depth = 0;  // base cameras draw in increasing depth
    // Viewport on the screen: x, y, width, height as fractions (origin bottom-left).
    Vec4 rect{0, 0, 1, 1};
    // Layers this camera draws.
    LayerMask cullingMask = LayerMask(~0u);
    CameraRenderType renderType = CameraRenderType::Base;
    // Overlay cameras drawn over this one, in order; only a base camera's stack is drawn.
    std::vector<Ref<Camera>> cameraStack;

    // Appends an overlay camera (a base camera is refused with a warning); false when refused.
    bool AddToStack(Camera* overlay);
    void RemoveFromStack(Camera* overlay);
    void ClearStack() { cameraStack.clear(); }
    // The live overlay cameras of the stack, in order.
    std::vector<Camera*> StackedCameras() const;

    static void Describe(Fields& f);
};

}  // namespace engine
