// Canvas scaling and rect layout: anchors, pivot, stretch, screen resizes, outside moves and
// copies placed explicitly.
#include "UiTestSupport.h"
#include "engine/core/SceneFile.h"

#include <nlohmann/json.hpp>

using namespace engine;
using uitest::UiTest;
using UiLayout = UiTest;

namespace {

// The tolerance is a hundredth of a unit, enough to absorb float rounding in the scale and
// transform sums. The axes are checked separately, so a failure shows which one is off.
void ExpectNear(Vec2 a, Vec2 b, float eps = 0.01f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace

TEST_F(UiLayout, CanvasScaleBlendsWidthAndHeight) {
    struct Case {
        int w, h;
        float match, scale;
    } cases[] = {{1080, 1920, 0.5f, 1.0f},
                 {540, 960, 0.5f, 0.5f},
                 {1080, 2400, 0.0f, 1.0f},
                 {1080, 2400, 1.0f, 1.25f},
                 {2160, 1920, 0.5f, std::sqrt(2.0f)}};
    // The reference is 1080 x 1920. Match 0 takes the width ratio and match 1 the height ratio,
    // here 2400 / 1920 = 1.25. Between them the blend is geometric: ratios of 2 and 1 at 0.5 give
    // the square root of 2, not 1.5.
    for (const auto& c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        // Size times scale must give back the screen. At 1080 x 2400 with match 1 the canvas is
        // 864 x 1920 units.
        ExpectNear(canvas->size() * canvas->scaleFactor(), Vec2(c.w, c.h));
    }
}

TEST_F(UiLayout, AnchoredElementStaysAtItsCornerAcrossResizes) {
    Screen::SetSize(540, 960);
    GameObject* e = Element("Corner", {100, 100}, {200, 100});
    auto* r = e->GetComponent<RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = Vec2(0.0f);
    // Set again after the anchors and pivot, since they decide what (100, 100) is measured from:
    // now the canvas corner to the element's own corner.
    r->SetAnchoredPosition({100, 100});
    Frame();
    UiRect s = r->ScreenRect();
    // Half the reference size gives a scale of 0.5, so the offset of 100 becomes 50 pixels and the
    // 200 x 100 size becomes 100 x 50.
    ExpectNear(s.min, {50, 50});
    ExpectNear(s.max, {150, 100});

    Screen::SetSize(1080, 2400);
    Frame();
    // Taken from the canvas, so the check holds for whatever match value the canvas starts with.
    float k = canvas->scaleFactor();
    ExpectNear(r->ScreenRect().min, {100 * k, 100 * k});
    ExpectNear(r->anchoredPosition(), {100, 100});
}

TEST_F(UiLayout, ACanvasMadeAfterTheFramesLayoutIsPlacedBeforeTheFrameEnds) {
    // As a scene loaded at the end of a frame: its canvas, read from a file, comes after the layout.
    Json doc = Json::parse(R"({"kind": "template", "object": {"name": "Late", "components": [
        {"type": "Canvas", "referenceResolution": [1080, 1920]}], "children": [
        {"name": "Corner", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "sizeDelta": [100, 100],
             "anchoredPosition": [0, -100]}]}]}})");
    auto tpl = SceneFile::ReadTemplate(doc, "inline");
    GameObject* late = nullptr;
    // The hook captures locals by reference, so it has to be removed before the test returns. The
    // null check inside keeps it to one copy however often the stage runs.
    int hook = rt.AddStageHook(FrameStage::AfterFrame, [&] {
        if (!late)
            late = Instantiate(*tpl->root());
    });
    Frame();
    rt.RemoveStageHook(hook);
    ASSERT_NE(late, nullptr);
    Vec3 p = late->transform().GetChild(0)->position();
    // The anchor is the middle of the top edge, (540, 1920), and the offset of -100 brings y down
    // to 1820.
    EXPECT_NEAR(p.x, 540, 0.01f);
    EXPECT_NEAR(p.y, 1820, 0.01f);
}

TEST_F(UiLayout, StretchedChildFollowsItsParentsSize) {
    GameObject* panel = Element("Panel", {0, 0}, {400, 300});
    GameObject* fill = Element("Fill", {0, 0}, {-20, -40}, panel);
    auto* r = fill->GetComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    // Between spread anchors sizeDelta is added to the parent's size: 400 - 20 = 380 and 300 - 40
    // = 260. Once the panel is 600 wide, the same -20 gives 580.
    ExpectNear(r->size(), {380, 260});
    panel->GetComponent<RectTransform>()->sizeDelta = {600, 300};
    Frame();
    ExpectNear(r->size(), {580, 260});
    ExpectNear(r->ScreenCenter(), center);
}

TEST_F(UiLayout, OutsideMovesStandAndBecomeTheAnchoredPosition) {
    GameObject* e = Element("Coin", {0, 0}, {50, 50});
    // Lays the element out once, so that the move below comes from outside the layout and is not
    // its first placement.
    Frame();
    e->transform().SetPosition({700, 1000, 0});
    Frame();
    auto* r = e->GetComponent<RectTransform>();
    ExpectNear(r->ScreenCenter(), {700, 1000});
    // The new place less the anchor at the screen centre: 700 - 540 = 160 and 1000 - 960 = 40.
    ExpectNear(r->anchoredPosition(), {160, 40});
    // Later layout keeps the adopted place.
    r->sizeDelta = {80, 80};
    Frame();
    ExpectNear(r->ScreenCenter(), {700, 1000});
}

TEST_F(UiLayout, CopiesKeepAnExplicitPlaceAndOtherwiseFollowTheirAnchors) {
    Json doc = Json::parse(R"({"kind": "template", "object": {"name": "Badge", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
         "sizeDelta": [100, 50], "anchoredPosition": [-10, -20]},
        {"type": "Image", "color": [1, 0, 0, 1]}]}})");
    auto tpl = SceneFile::ReadTemplate(doc, "inline");
    GameObject* placed =
        Instantiate(*tpl->root(), Vec3(300, 400, 0), math::Identity(), &canvasObject->transform());
    GameObject* anchored = Instantiate(*tpl->root(), &canvasObject->transform());
    Frame();
    // The explicit position is where the pivot goes. The pivot is the top right corner, so (300,
    // 400) is the rect's max, and the offset in the file plays no part.
    ExpectNear(placed->GetComponent<RectTransform>()->ScreenRect().max, {300, 400});
    // Without a position the file's offset counts from the canvas corner: 1080 - 10 = 1070 and
    // 1920 - 20 = 1900.
    ExpectNear(anchored->GetComponent<RectTransform>()->ScreenRect().max, {1070, 1900});
    EXPECT_EQ(anchored->GetComponent<Image>()->color(), Color(1, 0, 0, 1));
}

TEST_F(UiLayout, RotatedAndScaledElementsHitExactly) {
    GameObject* e = Element("Bar", {0, 0}, {400, 40});
    // Turned by 90 degrees, the 400 x 40 bar is 40 wide and 400 high, so the two points swap their
    // results. No frame is run in this test: the hit check has to use the transform as it stands.
    e->transform().SetLocalEulerAngles({0, 0, 90});
    auto* r = e->GetComponent<RectTransform>();
    EXPECT_TRUE(r->ContainsScreenPoint(center + Vec2(0, 150)));
    EXPECT_FALSE(r->ContainsScreenPoint(center + Vec2(150, 0)));
    e->transform().SetLocalEulerAngles({0, 0, 0});
    // Half the width leaves 100 to each side, so 150 misses and 90 hits.
    e->transform().SetLocalScale({0.5f, 1, 1});
    EXPECT_FALSE(r->ContainsScreenPoint(center + Vec2(150, 0)));
    EXPECT_TRUE(r->ContainsScreenPoint(center + Vec2(90, 0)));
    // A zero scale leaves no width, so even the centre is a miss.
    e->transform().SetLocalScale({0, 1, 1});
    EXPECT_FALSE(r->ContainsScreenPoint(center));
}
