// UI drawing checked by pixels: fills, text inside its rect, the canvas scale.
#include "RenderFixture.h"

using namespace engine;
using rendertest::Rgb;

namespace {

class UiDraw : public rendertest::RenderTest {};

TEST_F(UiDraw, TextDrawsInsideItsRectAndNothingOutside) {
    MakeCamera({0, 0, 0, 1});
    GameObject* canvas = MakeCanvas();
    GameObject* e = MakeElement(canvas, {0, 0}, {100, 40});
    auto* label = e->AddComponent<Label>();
    label->SetText("Go <size=30>GO</size>");
    label->SetFontSize(20);
    label->SetColor(Color{1, 1, 0, 1});
    Render();
    Rgb black{0, 0, 0};
    // The rect spans x 10..110, y 80..120.
    int inside = CountNot(black, 10, 80, 110, 120);
    int outside = CountNot(black, 0, 0, kWidth, 78) + CountNot(black, 0, 122, kWidth, kHeight);
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiDraw, AWordTooLongForItsRectShrinksToFitInsideIt) {
    MakeCamera({0, 0, 0, 1});
    GameObject* canvas = MakeCanvas();
    GameObject* e = MakeElement(canvas, {0, 0}, {100, 40});
    auto* label = e->AddComponent<Label>();
    label->SetText("steeringWheelReleasedSpeed");
    label->SetFontSize(20);
    label->SetColor(Color{1, 1, 0, 1});
    Render();
    Rgb black{0, 0, 0};
    // The rect spans x 10..110, y 80..120; the outline may reach a pixel past it.
    EXPECT_GT(CountNot(black, 10, 80, 110, 120), 100);
    EXPECT_EQ(CountNot(black, 0, 0, 8, kHeight) + CountNot(black, 112, 0, kWidth, kHeight), 0);
}

}  // namespace

namespace {

TEST_F(UiDraw, HalfFilledImageFillsHalfItsRect) {
    MakeCamera({0, 0, 0, 1});
    GameObject* canvas = MakeCanvas();
    GameObject* e = MakeElement(canvas, {0, 0}, {80, 40});
    auto* img = e->AddComponent<Image>();
    img->SetColor(Color{1, 0, 0, 1});
    img->SetType(ImageType::Filled);
    img->SetFillMethod(FillMethod::Horizontal);
    img->SetFillAmount(0.5f);
    Render();
    // The rect spans x 20..100, y 80..120: red from 20 to 60, black after.
    EXPECT_TRUE(rendertest::Near(At(25, 100), {255, 0, 0})) << At(25, 100);
    EXPECT_TRUE(rendertest::Near(At(55, 100), {255, 0, 0})) << At(55, 100);
    EXPECT_TRUE(rendertest::Near(At(65, 100), {0, 0, 0})) << At(65, 100);
    EXPECT_TRUE(rendertest::Near(At(95, 100), {0, 0, 0})) << At(95, 100);
}

}  // namespace
