// Render tests: a runtime with an offscreen window (SDL's offscreen driver: no display needed) and the
// renderer (with the effects and UI modules it draws), a few builders for a small known scene, and pixel
// reads of the drawn frame.
#pragma once

#include "engine/core/Engine.h"
#include "engine/fx/Fx.h"
#include "engine/input/Input.h"
#include "engine/mesh/Primitives.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/UiTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

struct Rgb {
    int r, g, b;
};

inline bool Near(const Rgb& a, const Rgb& b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class RenderTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 200;

    void SetUp() override {
        engine::RegisterFxTypes();
        engine::RegisterUiTypes();
        engine::InstallFx(rt);
        engine::InstallUi(rt);
        engine::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.offscreen = true;
        o.vsync = false;
        std::string error;
        window = engine::Window::Open(rt, o, error);
        ASSERT_NE(window, nullptr) << error;
        renderer = engine::render::RenderSystem::Install(rt, error);
        ASSERT_NE(renderer, nullptr) << error;
    }

    // A camera at the origin looking along +Z, clearing to a solid colour.
    engine::Camera* MakeCamera(engine::Color clear = {0.2f, 0.4f, 0.8f, 1}) {
        engine::GameObject* o = engine::CreateObject("Camera");
        o->SetTag("MainCamera");
        auto* c = o->AddComponent<engine::Camera>();
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = clear;
        c->fieldOfView = 60;
        c->farClipPlane = 200;
        return c;
    }

    std::shared_ptr<engine::Mesh> Primitive(engine::PrimitiveShape shape) {
        return std::shared_ptr<engine::Mesh>(engine::MakePrimitiveMesh(shape));
    }

    // A unit box (or another shape) drawn unlit in one colour.
    engine::GameObject* MakeShape(const engine::Vec3& at, engine::Color color, const char* shader = "Unlit",
                                  engine::PrimitiveShape shape = engine::PrimitiveShape::Box) {
        auto material = std::make_unique<engine::Material>();
        material->shader = shader;
        material->SetColor(color);
        engine::GameObject* o = engine::CreateObject("Shape");
        o->transform().SetPosition(at);
        o->AddComponent<engine::MeshFilter>()->SetMesh(Primitive(shape));
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material.get());
        materials.push_back(std::move(material));
        return o;
    }

    engine::GameObject* MakeCanvas() {
        engine::GameObject* o = engine::CreateObject("Canvas");
        o->AddComponent<engine::Canvas>()->referenceResolution = engine::Vec2(kWidth, kHeight);
        return o;
    }

    // An element of the given size centred on the canvas at `anchored` (canvas units are pixels here).
    engine::GameObject* MakeElement(engine::GameObject* canvas, engine::Vec2 anchored, engine::Vec2 size) {
        engine::GameObject* o = engine::CreateObject("Element", &canvas->transform());
        auto* r = o->AddComponent<engine::RectTransform>();
        r->sizeDelta = size;
        r->SetAnchoredPosition(anchored);
        return o;
    }

    // One frame of the game, then the picture.
    void Render() {
        rt.Frame(1.0 / 60);
        renderer->RenderFrame(window->width(), window->height());
        engine::render::RenderSystem::ReadPixels(window->width(), window->height(), pixels);
        if (const char* dump = std::getenv("BRIM_RENDER_TEST_DUMP")) {
            std::string error;
            engine::render::WritePng(std::string(dump) + "/" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                         ".png",
                                     kWidth, kHeight, pixels, error);
        }
    }
    // The pixel at (x, y) from the bottom-left corner.
    Rgb At(int x, int y) const {
        std::size_t i =
            (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Pixels in [x0, x1) x [y0, y1) that differ from `background`.
    int CountNot(const Rgb& background, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                n += Near(At(x, y), background, 8) ? 0 : 1;
        }
        return n;
    }

    engine::Runtime rt;
    engine::Window* window = nullptr;
    engine::render::RenderSystem* renderer = nullptr;
    std::vector<std::unique_ptr<engine::Material>> materials;
    std::vector<std::uint8_t> pixels;
};

}  // namespace rendertest
