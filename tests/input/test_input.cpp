// Input sampling: per-frame transitions of fingers and keys, scripted hands, the driver, virtual
// axes and the screen size, each living with its runtime.
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The primary button's three flags and the pointer position, copied out so that later frames can't
// change what a test compares.
struct Seen {
    bool down, held, up;
    Vec2 pos;
};

Seen Now() {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
            Input::mousePosition()};
}

}  // namespace

// SetPointer only records what the finger does; Frame turns it into down, held and up by comparing
// with the previous sample. Each stage therefore sets the pointer first, runs one frame, then
// reads.
TEST(Input, FingerTransitionsAreSampledOncePerFrame) {
    Runtime rt;
    InstallInput(rt);
    Input::SetPointer({10, 20}, true);
    // Not visible before the frame samples it.
    EXPECT_FALSE(Input::GetMouseButton(0));
    rt.Frame(1.0 / 60);
    Seen a = Now();
    EXPECT_TRUE(a.down && a.held && !a.up);
    EXPECT_EQ(a.pos, Vec2(10, 20));

    Input::SetPointer({30, 20}, true);
    rt.Frame(1.0 / 60);
    Seen b = Now();
    EXPECT_TRUE(!b.down && b.held && !b.up);
    ASSERT_NE(Input::FindPointer(0), nullptr);
    // The delta is measured from the previous sample, 30 - 10 = 20, while pressPosition stays
    // where the finger first came down.
    EXPECT_EQ(Input::FindPointer(0)->delta, Vec2(20, 0));
    EXPECT_EQ(Input::FindPointer(0)->pressPosition, Vec2(10, 20));

    Input::SetPointer({30, 20}, false);
    rt.Frame(1.0 / 60);
    Seen c = Now();
    EXPECT_TRUE(!c.down && !c.held && c.up);
    EXPECT_EQ(Input::touchCount(), 1);  // the pointer that went up is still reported this frame

    rt.Frame(1.0 / 60);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// Both calls fall between two samples. The press and the release are each remembered, so a fast
// tap isn't lost, while held shows only the final state.
TEST(Input, TapWithinOneFrameReportsDownAndUp) {
    Runtime rt;
    InstallInput(rt);
    Input::SetPointer({5, 5}, true);
    Input::SetPointer({5, 5}, false);
    rt.Frame(1.0 / 60);
    Seen s = Now();
    EXPECT_TRUE(s.down && !s.held && s.up);
}

TEST(Input, OnlyThePrimaryButtonExists) {
    Runtime rt;
    InstallInput(rt);
    Input::SetPointer({5, 5}, true);
    rt.Frame(1.0 / 60);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(2));
}

TEST(Input, ScriptPlaysOneStepPerFrameWithSeveralFingers) {
    Runtime rt;
    InstallInput(rt);
    InputScript s;
    // Nine frames: press, hold, four of dragging in steps of 25, then finger 1's press, a hold and
    // the last release. And() puts finger 0's release into the same frame as finger 1's press, so
    // it adds none.
    s.Press({100, 100}).Hold(1).DragTo({200, 100}, 4).Press({900, 50}, 1).And().Release(0).Hold(1).Release(1);
    EXPECT_EQ(s.frameCount(), 9);
    Input::Play(s);
    std::vector<float> xs;
    std::vector<int> counts;
    for (int i = 0; i < 9; ++i) {
        rt.Frame(1.0 / 60);
        xs.push_back(Input::mousePosition().x);
        counts.push_back(Input::touchCount());
    }
    // mousePosition belongs to finger 0: it stays at 200 after that finger lifts and doesn't jump
    // to finger 1 at 900.
    EXPECT_EQ(xs, (std::vector<float>{100, 100, 125, 150, 175, 200, 200, 200, 200}));
    // Frame 7: finger 0 goes up while finger 1 comes down (both reported); then finger 1 alone.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 1, 1}));
    EXPECT_FALSE(Input::ScriptRunning());
    EXPECT_TRUE(Input::GetTouch(0).wentUp);
    EXPECT_EQ(Input::GetTouch(0).id, 1);
}

TEST(Input, KeysAndTypedTextLastOneFrame) {
    Runtime rt;
    InstallInput(rt);
    // KeyPress goes down and up within a single frame, so GetKeyDown is true while GetKey is
    // already false. SetKey below instead holds the key until told otherwise.
    Input::Play(InputScript().Type("4.5").And().KeyPress(Key::Return));
    rt.Frame(1.0 / 60);
    EXPECT_EQ(Input::inputString(), "4.5");
    EXPECT_TRUE(Input::GetKeyDown(Key::Return));
    EXPECT_FALSE(Input::GetKey(Key::Return));
    rt.Frame(1.0 / 60);
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_FALSE(Input::GetKeyDown(Key::Return));

    Input::SetKey(Key::Left, true);
    rt.Frame(1.0 / 60);
    EXPECT_TRUE(Input::GetKeyDown(Key::Left));
    rt.Frame(1.0 / 60);
    EXPECT_FALSE(Input::GetKeyDown(Key::Left));
    EXPECT_TRUE(Input::GetKey(Key::Left));
}

// The driver runs ahead of the sample in the same frame, so the press it makes on its second call,
// at x = 20, is seen in frame 2 and not one frame late.
TEST(Input, DriverSetsThePointerBeforeEachSample) {
    Runtime rt;
    InstallInput(rt);
    int frame = 0;
    Input::SetDriver([&] {
        ++frame;
        Input::SetPointer({static_cast<float>(frame * 10), 0}, frame >= 2);
    });
    rt.Frame(1.0 / 60);
    EXPECT_FALSE(Input::GetMouseButton(0));
    rt.Frame(1.0 / 60);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition().x, 20);
}

TEST(Input, EachRuntimeStartsClean) {
    {
        Runtime rt;
        InstallInput(rt);
        Input::SetAxis("Horizontal", 0.5f);
        Screen::SetSize(540, 960);
        Input::SetPointer({1, 1}, true);
        rt.Frame(1.0 / 60);
        EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    }
    // The first runtime is gone by now, since its block has closed. The static Input and Screen
    // calls must find defaults here, not the axis, finger and 540 x 960 left before.
    Runtime rt;
    InstallInput(rt);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    rt.Frame(1.0 / 60);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST(Input, UnknownAxisReadsZeroAndBadScreenSizeIsRefused) {
    Runtime rt;
    InstallInput(rt);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    LogCapture log;
    // One bad dimension refuses the whole call: an error is logged and the old size stays.
    Screen::SetSize(0, 960);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "positive size"));
    EXPECT_EQ(Screen::width(), 1080);
}

TEST(Input, ResetForgetsFingersButKeepsTheScreen) {
    Runtime rt;
    InstallInput(rt);
    Screen::SetSize(720, 1280);
    Input::SetPointer({1, 1}, true);
    Input::SetAxis("Horizontal", 1);
    // Samples the finger and axis first, so Reset has live state to forget. The frame after it
    // shows that the finger doesn't come back with the next sample.
    rt.Frame(1.0 / 60);
    Input::Reset();
    rt.Frame(1.0 / 60);
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Screen::width(), 720);
}

TEST(Input, ScriptContinuesAFingerAnEarlierOneLeftDown) {
    Runtime rt;
    InstallInput(rt);
    Input::Play(InputScript().Press({100, 100}));
    rt.Frame(1.0 / 60);
    // This script never put the finger down: it drags from wherever the finger is, keeping it down.
    InputScript more;
    // Without a press, the drag starts from the finger's place when the script runs. From (100,
    // 100) two frames give 150 and 200 in x, the next goes straight to (200, 300), and the fourth
    // lifts the finger there.
    more.DragTo({200, 100}, 2).DragTo({200, 300}, 1).Release();
    Input::Play(more);
    std::vector<Vec2> at;
    for (int i = 0; i < 3; ++i) {
        rt.Frame(1.0 / 60);
        EXPECT_TRUE(Input::GetMouseButton(0)) << i;
        at.push_back(Input::mousePosition());
    }
    EXPECT_EQ(at, (std::vector<Vec2>{{150, 100}, {200, 100}, {200, 300}}));
    rt.Frame(1.0 / 60);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(200, 300));
    // Played again, it starts from the finger's new place.
    Input::Play(InputScript().Press({0, 0}));
    // Queued behind the press rather than replacing it: the first frame presses at (0, 0), the
    // second covers half the way to (200, 100), hence (100, 50). The same script object can be
    // played again because its start isn't fixed when it is built.
    Input::Play(more);
    rt.RunFrames(2, 1.0 / 60);
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 50));
}
