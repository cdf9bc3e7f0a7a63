// Pointer routing: the topmost raycast target takes the finger, events bubble to the first
// handling parent, enter and leave follow the finger, a click needs the up over the same object.
#include "UiTestSupport.h"

using namespace engine;
using uitest::Events;
using uitest::Recorder;
using uitest::UiTest;

namespace {

class UiRouting : public UiTest {
  protected:
    // Later siblings lie on top and children lie above their parent, so the order of creation sets
    // the stack: Back, Front, Child. Back fills the whole screen, so a finger that misses Front
    // still lands on something.
    void SetUp() override {
        UiTest::SetUp();
        back = Element("Back", {0, 0}, {1080, 1920});
        back->AddComponent<Recorder>();
        front = Element("Front", {0, 0}, {200, 200});
        front->AddComponent<Recorder>();
        // A plain image on top of Front: events pass through it to Front.
        child = Element("Child", {0, 0}, {50, 50}, front);
    }
    GameObject* back = nullptr;
    GameObject* front = nullptr;
    GameObject* child = nullptr;
};

using Events_ = std::vector<std::string>;

}  // namespace

TEST_F(UiRouting, FingerSlidingOffGetsUpButNoClick) {
    // Front reaches 100 from the centre, so the last of the three drag steps ends outside it.
    // Enter and exit follow the finger to Back, while drag and up stay with Front, which took the
    // press. The up comes over Back, so there is no click. Releasing also ends the hover, hence
    // the final exit.
    Input::Play(InputScript().Press(center).DragTo(center + Vec2(150, 0), 3).Release());
    Frame(5);
    EXPECT_EQ(Events(), (Events_{"Front:enter", "Front:down", "Front:drag", "Front:drag", "Front:exit",
                                 "Back:enter", "Front:drag", "Front:up", "Back:exit"}));
}

TEST_F(UiRouting, TapClicksTheTopmostHandler) {
    Tap(center);
    EXPECT_EQ(Events(), (Events_{"Front:enter", "Front:down", "Front:up", "Front:click", "Front:exit"}));
    // Raycast returns the raw hit before any bubbling: Child is found although it handles nothing
    // and the events above went to Front. Child reaches 25 from the centre and Front 100, so
    // offsets of 60 and 300 fall through to Front and Back.
    EXPECT_EQ(RequireModule<UiModule>().Raycast(center), child);
    EXPECT_EQ(RequireModule<UiModule>().Raycast(center + Vec2(60, 0)), front);
    EXPECT_EQ(RequireModule<UiModule>().Raycast(center + Vec2(300, 0)), back);
    EXPECT_EQ(RequireModule<UiModule>().Raycast({-5, -5}), nullptr);
}

TEST_F(UiRouting, FingerSlidingOntoAnElementEntersIt) {
    // Left without a release, so that the pressed and hovered state can still be read below.
    Input::Play(InputScript().Press(center + Vec2(300, 0)).DragTo(center, 2));
    Frame(3);
    EXPECT_EQ(Events(),
              (Events_{"Back:enter", "Back:down", "Back:drag", "Back:exit", "Front:enter", "Back:drag"}));
    EXPECT_EQ(RequireModule<UiModule>().Pressed(0), back);
    // The hovered list starts at the object hit and climbs through its parents to the canvas,
    // whether or not they handle events.
    EXPECT_EQ(RequireModule<UiModule>().Hovered(0), (std::vector<GameObject*>{child, front, canvasObject}));
}

TEST_F(UiRouting, HiddenDisabledAndNonTargetElementsLetTheFingerThrough) {
    struct Case {
        const char* what;
        std::function<void()> change;
        GameObject* expected;
    } cases[] = {
        {"inactive", [this] { front->SetActive(false); }, back},
        {"image disabled", [this] { front->GetComponent<Image>()->SetEnabled(false); }, child},
        {"not a raycast target", [this] { child->GetComponent<Image>()->SetRaycastTarget(false); }, front},
    };
    // Everything is restored before each change, so no case depends on the one before.
    // Deactivating Front hides Child with it, which leaves Back, but disabling only Front's image
    // leaves Child to be hit.
    for (const auto& c : cases) {
        front->SetActive(true);
        front->GetComponent<Image>()->SetEnabled(true);
        child->GetComponent<Image>()->SetRaycastTarget(true);
        c.change();
        EXPECT_EQ(RequireModule<UiModule>().Raycast(center), c.expected) << c.what;
    }
}

TEST_F(UiRouting, HigherSortingOrderCanvasLiesOnTop) {
    GameObject* overlay = rt.ActiveScene().CreateObject("Overlay");
    overlay->AddComponent<Canvas>()->sortingOrder = 1;
    GameObject* cover = Element("Cover", {0, 0}, {100, 100}, overlay);
    EXPECT_EQ(RequireModule<UiModule>().Raycast(center), cover);
    // Below the first canvas the cover loses, although it was made last: the sorting order decides
    // before the order of creation.
    overlay->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(RequireModule<UiModule>().Raycast(center), child);
}

// Each canvas rebuilds its lists only when its own tree changed: an element taken out into a world
// object's tree, into another canvas or back must leave and join the lists all the same.
TEST_F(UiRouting, AnElementMovedBetweenTreesLeavesAndJoinsTheCanvases) {
    GameObject* world = rt.ActiveScene().CreateObject("World");
    GameObject* overlay = rt.ActiveScene().CreateObject("Overlay");
    overlay->AddComponent<Canvas>()->sortingOrder = -1;
    auto& ui = RequireModule<UiModule>();
    // This first query makes the canvas gather its elements, so the moves below have to be noticed
    // as changes to lists already in use.
    EXPECT_EQ(ui.Raycast(center), child);
    front->transform().SetParent(&world->transform());
    EXPECT_EQ(ui.Raycast(center), back) << "out in the world";
    front->transform().SetParent(&overlay->transform());
    EXPECT_EQ(ui.Raycast(center), back) << "under the lower canvas";
    // Back had been covering the lower canvas. With it hidden, the hit on Child proves that Front
    // and its child did join the overlay.
    back->SetActive(false);
    EXPECT_EQ(ui.Raycast(center), child) << "the lower canvas, with nothing above it";
    front->transform().SetParent(&canvasObject->transform());
    EXPECT_EQ(ui.Raycast(center), child) << "back under the first canvas";
    rt.Destroy(child);
    Frame();
    EXPECT_EQ(ui.Raycast(center), front) << "its child destroyed";
}

TEST_F(UiRouting, TwoFingersAreRoutedSeparately) {
    // And puts both presses in the same frame. With the hold and the two releases that makes four
    // frames. Each finger keeps its own pressed object, so Back gets its click while Front is
    // still held.
    Input::Play(
        InputScript().Press(center, 0).And().Press(center + Vec2(300, 0), 1).Hold(1).Release(1).Release(0));
    Frame(4);
    EXPECT_EQ(Events(), (Events_{"Front:enter", "Front:down", "Back:enter", "Back:down", "Back:up",
                                 "Back:click", "Back:exit", "Front:up", "Front:click", "Front:exit"}));
}

TEST_F(UiRouting, DisabledHandlerGetsNothingAndTheEventBubblesOn) {
    // Bubbling climbs from Child through Front to the canvas. Back lies under the finger too, but
    // it is a sibling and not a parent, so it gets nothing.
    front->GetComponent<Recorder>()->SetEnabled(false);
    canvasObject->AddComponent<Recorder>();
    Tap(center);
    EXPECT_EQ(Events(), (Events_{"Canvas:enter", "Canvas:down", "Canvas:up", "Canvas:click", "Canvas:exit"}));
}
