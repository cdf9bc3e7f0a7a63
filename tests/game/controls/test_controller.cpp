// The steering controller: which control each stored mode builds, the steering value and hold
// flag it hands on, re-initialising while a level runs, and the first touch that starts the level.
#include "ControlsTestSupport.h"
#include "engine/fx/Animator.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/SteeringWheel.h"

using namespace controlstest;
using engine::Vec2;

namespace {

// Reads the mode from the components actually built, so it can be checked against the selected
// type. Swap and TapAndHold sit on the control itself, the steering wheel may sit on a child. -1
// means no control and -2 a control with none of the three, so neither can pass for a real mode.
Mode ModeOf(engine::GameObject* control) {
    if (!control)
        return static_cast<Mode>(-1);
    if (control->GetComponent<Swap>())
        return Mode::Swap;
    if (control->GetComponent<TapAndHold>())
        return Mode::TapAndHold;
    if (control->GetComponentInChildren<engine::SteeringWheel>())
        return Mode::SteeringWheel;
    return static_cast<Mode>(-2);
}

}  // namespace

// Two fallbacks differ here: with nothing stored the hold buttons are chosen, while a stored
// number outside 0 to 2, such as 5 or -1, gives the wheel.
TEST_F(ControlsTest, StoredModeSelectsTheControl) {
    struct Case {
        int stored;  // INT32_MIN: nothing stored
        Mode mode;
    } cases[] = {{INT32_MIN, Mode::TapAndHold}, {0, Mode::SteeringWheel},
                 {1, Mode::TapAndHold},         {2, Mode::Swap},
                 {5, Mode::SteeringWheel},      {-1, Mode::SteeringWheel}};
    for (const auto& c : cases) {
        // A new store for each case, or the value of the case before would still be there when
        // nothing is to be stored.
        engine::Settings::Install(nullptr);
        if (c.stored != INT32_MIN)
            engine::Settings::SetInt("controllerType", c.stored);
        Controller::UpdateControllerVariable();
        EXPECT_EQ(Controller::SelectedControllerType(), c.mode) << c.stored;
    }
    // Built at creation from the store; one control under the controller.
    engine::Settings::Install(nullptr);
    // Build would write the key, so the empty store needs this call.
    BuildWithStore();
    EXPECT_EQ(ModeOf(Control()), Mode::TapAndHold);
    // The order 2, 0, 1 starts from the hold buttons and changes the mode at every step, so a
    // control left over from the step before would show. Storing a value is not enough:
    // UpdateControllerVariable reads it, then Initialize builds from it.
    for (int stored : {2, 0, 1}) {
        engine::Settings::SetInt("controllerType", stored);
        Controller::UpdateControllerVariable();
        controller->Initialize();
        Frame();
        EXPECT_EQ(ModeOf(Control()), Controller::SelectedControllerType());
        EXPECT_EQ(controller->transform()->childCount(), 1);
    }
}

TEST_F(ControlsTest, UnknownModeBuildsNothingAndSteersZero) {
    Build(1);
    // Set directly, because UpdateControllerVariable turns an unknown stored number into the wheel
    // and 7 would not get through.
    Controller::SetSelectedControllerType(static_cast<Mode>(7));
    controller->Initialize();
    Frame();
    EXPECT_EQ(Control(), nullptr);
    EXPECT_EQ(controller->transform()->childCount(), 0);
    // A non-zero axis makes sure that the 0 below is not just the reading of an idle input.
    engine::Input::SetAxis("Horizontal", 0.7f);
    EXPECT_EQ(Controller::GetHorizontal(), 0.0f);
    EXPECT_FALSE(Controller::IsHold());
}

TEST_F(ControlsTest, OnlyTheDragModeReportsAHeldFinger) {
    struct Case {
        int mode;
        const char* where;  // path of the element to hold, or "" for anywhere
    } cases[] = {{2, ""}, {1, "LeftButton"}, {0, "WheelBase/Wheel"}};
    for (const auto& c : cases) {
        Build(c.mode);
        Frame();
        Vec2 at = *c.where ? CenterOf(c.where) : Vec2(540, 1200);
        Play(engine::InputScript().Press(at + Vec2(60, 0)).Hold(3));
        // The press and three held frames make four, so the finger is still down at the check.
        Frame(4);
        EXPECT_EQ(Controller::IsHold(), c.mode == 2) << c.mode;
        Play(engine::InputScript().Release());
        Frame();
        EXPECT_FALSE(Controller::IsHold());
        // Removes this pass's canvas before the next Build, so that two controllers do not live
        // side by side.
        engine::Destroy(*canvas);
        Frame();
    }
}

TEST_F(ControlsTest, WheelBuiltWhileIdleCarriesItsHintAndAFirstPressEntry) {
    Build(0);
    engine::GameObject* wheel = Control();
    EXPECT_NE(wheel->GetComponent<engine::Animator>(), nullptr);
    // Two of the four are the hint's hand and text; a wheel without its hint has two children.
    EXPECT_EQ(wheel->transform().childCount(), 4);
    auto* trigger = wheel->GetComponentInChildren<engine::EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->triggers.size(), 1u);
    EXPECT_EQ(trigger->triggers[0].eventID, engine::EventTriggerType::PointerDown);
    EXPECT_EQ(trigger->triggers[0].callback.ListenerCount(), 1u);
}

TEST_F(ControlsTest, ReinitialisingDuringALevelKeepsTheStateAndDropsTheHints) {
    Build(0);
    Frame();
    // Set by hand without any touch, so the missing hints below come from the rebuild and not from
    // a first press.
    level->currentState = LevelManager::State::Playing;

    engine::Settings::SetInt("controllerType", 1);
    Controller::UpdateControllerVariable();
    controller->Initialize();
    Frame();
    auto* tap = Control()->GetComponent<TapAndHold>();
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->isTutorialDisable);
    EXPECT_FALSE(tap->tutorialObject->activeSelf());
    EXPECT_FALSE(tap->tutorialAnimator->enabled());
    EXPECT_NEAR(tap->steeringWheel->localEulerAngles().z, TapAndHold::MaxAngle, 1e-3);

    Controller::SetSelectedControllerType(Mode::SteeringWheel);
    controller->Initialize();
    Frame();
    engine::GameObject* wheel = Control();
    EXPECT_EQ(wheel->GetComponent<engine::Animator>(), nullptr);
    EXPECT_EQ(wheel->transform().childCount(), 2);
    EXPECT_EQ(wheel->transform().Find("HintHand"), nullptr);
    EXPECT_EQ(wheel->transform().Find("HintText"), nullptr);
    // A wheel built during a level gets no entry at all, whereas one built while idle keeps its
    // entry after the first press and loses only the listener.
    EXPECT_TRUE(wheel->GetComponentInChildren<engine::EventTrigger>()->triggers.empty());
    EXPECT_EQ(State(), LevelManager::State::Playing);
}

TEST_F(ControlsTest, FirstTouchStartsTheLevelInEachMode) {
    // Swap: the frame of any touch, even a tap that does not move.
    Build(2);
    // Frames without a touch come first, to show that time alone does not start the level.
    Frame(3);
    EXPECT_EQ(State(), LevelManager::State::Idle);
    Play(engine::InputScript().Tap({900, 1700}));
    Frame();
    EXPECT_EQ(State(), LevelManager::State::Playing);
}

TEST_F(ControlsTest, FirstTouchOfTheHoldButtonsNeedsAButton) {
    Build(1);
    Frame();
    auto* tap = Control()->GetComponent<TapAndHold>();
    // A touch beside the buttons steers nothing and starts nothing.
    Play(engine::InputScript().Press({540, 1500}).Hold(5).Release());
    // Press, five held frames and the release take seven frames, so no finger is left down for the
    // next script.
    Frame(7);
    EXPECT_EQ(State(), LevelManager::State::Idle);
    EXPECT_FALSE(tap->isTutorialDisable);
    // A held button: the value shows after that frame; the next frame starts the level.
    Play(engine::InputScript().Press(CenterOf("RightButton")));
    // The script has no release, so the button is still held in the second frame, when the level
    // starts.
    Frame();
    EXPECT_EQ(TapAndHold::Horizontal(), 1.0f);
    EXPECT_EQ(State(), LevelManager::State::Idle);
    Frame();
    EXPECT_EQ(State(), LevelManager::State::Playing);
    EXPECT_TRUE(tap->isTutorialDisable);
    EXPECT_FALSE(tap->tutorialObject->activeSelf());
}

TEST_F(ControlsTest, FirstPressOfTheWheelRemovesItsHintOnce) {
    Build(0);
    Frame();
    Vec2 c = CenterOf("WheelBase/Wheel");
    // A touch off the wheel does nothing.
    Play(engine::InputScript().Tap(c + Vec2(0, 600)));
    Frame();
    EXPECT_FALSE(controller->isPlayerBeginControl);
    EXPECT_EQ(State(), LevelManager::State::Idle);

    Play(engine::InputScript().Press(c + Vec2(100, 0)).Release());
    // Plays only the press; the release is still to come. The level therefore starts on the press
    // itself.
    Frame();
    EXPECT_TRUE(controller->isPlayerBeginControl);
    EXPECT_EQ(State(), LevelManager::State::Playing);
    engine::GameObject* wheel = Control();
    EXPECT_EQ(wheel->GetComponent<engine::Animator>(), nullptr);
    EXPECT_EQ(wheel->transform().childCount(), 2);
    auto* trigger = wheel->GetComponentInChildren<engine::EventTrigger>();
    // The entry stays in the list and only its listener goes, so index 0 is still valid here.
    EXPECT_EQ(trigger->triggers[0].callback.ListenerCount(), 0u);

    // Later presses find nothing left to remove.
    level->currentState = LevelManager::State::Over;
    // Plays the release left over from the script above before a new one is given.
    Frame();
    Play(engine::InputScript().Tap(c + Vec2(100, 0)));
    Frame(2);
    EXPECT_EQ(wheel->transform().childCount(), 2);
    // A second run of the first-press handling would show here as a change from Over back to
    // Playing.
    EXPECT_EQ(State(), LevelManager::State::Over);
}

TEST_F(ControlsTest, InstanceLivesWithTheController) {
    Build(1);
    EXPECT_EQ(Controller::Instance(), controller);
    // Destroys the canvas that holds the controller, not the controller itself; after the next
    // frame both static lookups must give null instead of a dead object.
    engine::Destroy(*canvas);
    Frame();
    EXPECT_EQ(Controller::Instance(), nullptr);
    EXPECT_EQ(Controller::ControllerGameObject(), nullptr);
}
