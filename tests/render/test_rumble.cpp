// Controller rumble: a vibration reaches a connected game controller (an SDL virtual one here); with
// none attached it is only logged, and a controller plugged in later is found.
#include "engine/core/Log.h"
#include "engine/platform/ControllerHaptics.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct Rumble {
    int calls = 0;
    Uint16 low = 0, high = 0;
};

// SDL passes back the descriptor's userdata as `user`; returning 0 tells it the rumble succeeded.
int OnRumble(void* user, Uint16 low, Uint16 high) {
    auto* r = static_cast<Rumble*>(user);
    ++r->calls;
    r->low = low;
    r->high = high;
    return 0;
}

// SDL keeps the address of `sink`, so it must outlive the attached pad. The result is the device
// index, or negative on failure.
int AttachPad(Rumble& sink) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "Test pad";
    d.userdata = &sink;
    d.Rumble = OnRumble;
    return SDL_JoystickAttachVirtualEx(&d);
}

TEST(ControllerRumble, AVibrationRumblesTheControllerOrIsLoggedWithoutOne) {
    engine::ControllerHaptics haptics;
    Rumble pad;
    {
        engine::LogCapture log;
        haptics.Vibrate(40);
        EXPECT_FALSE(haptics.rumbled());
        EXPECT_EQ(log.Count(engine::LogLevel::Info), 1) << "no controller: the vibration is logged";
    }
    int index = AttachPad(pad);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The same haptics object that found no controller above must pick up the new pad without
    // being rebuilt.
    haptics.Vibrate(120);
    EXPECT_TRUE(haptics.rumbled());
    EXPECT_EQ(pad.calls, 1);
    EXPECT_GT(pad.low, 0);
    EXPECT_GT(pad.high, 0);

    haptics.SetEnabled(false);
    haptics.Vibrate(120);
    // The count is still 1 from the first rumble, so the disabled call never reached the pad.
    EXPECT_EQ(pad.calls, 1) << "switched off: no rumble";
    haptics.SetEnabled(true);

    SDL_JoystickDetachVirtual(index);
    haptics.Vibrate(60);
    // It was true after the earlier rumble, so a failed vibration has to reset it.
    EXPECT_FALSE(haptics.rumbled()) << "the pad is gone";
}

}  // namespace
