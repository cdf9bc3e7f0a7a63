// The game itself on the offscreen driver: the windowed path with mouse events pushed as SDL events
// (they start the level and steer), and the screenshot command's picture of Level_1.
#include "app/Game.h"
#include "app/ScreenshotTaker.h"
#include "app/WindowedGame.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "game/controls/Controller.h"
#include "game/manager/LevelManager.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

namespace {

using Wrenfold::Brimstack::Manager::LevelManager;
using Wrenfold::Brimstack::UI::Controllers::Controller;

void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&e);
}

void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

// The game of Level_1 in its window: a real one where a display is (the suite runs this under Xvfb
// too, with BRIM_TEST_WINDOWED set), otherwise on the offscreen driver.
class GameWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        brimstack::Options o;
        o.scene = "Level_1";
        o.dataDir = dir.path().string();
        o.seed = 1;
        std::string error;
        bool windowed = std::getenv("BRIM_TEST_WINDOWED") != nullptr;
        ASSERT_TRUE(game.Start(o, !windowed, error)) << error;
        if (windowed) {
            ASSERT_STRNE(SDL_GetCurrentVideoDriver(), "offscreen") << "a real window was asked for";
        }
        game.SetFixedFrameTime(1.0 / 60);
    }
    brimtest::TempDir dir;
    brimstack::WindowedGame game;
};

TEST_F(GameWindow, MouseEventsStartTheLevelAndSteer) {
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(game.Step());
    ASSERT_NE(LevelManager::Instance(), nullptr);
    EXPECT_EQ(LevelManager::Instance()->currentState, LevelManager::State::Idle);
    EXPECT_EQ(engine::Screen::width(), game.window().width()) << "the window is the input's screen";

    // Hold the right half of the screen near the bottom (the stored mode's right button), window points.
    int x = game.window().width() * 3 / 4, y = game.window().height() * 9 / 10;
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    float steer = 0;
    for (int i = 0; i < 40; ++i) {
        PushMouse(SDL_MOUSEMOTION, x + i % 2, y);
        ASSERT_TRUE(game.Step());
        steer = std::max(steer, Controller::GetHorizontal());
    }
    EXPECT_EQ(LevelManager::Instance()->currentState, LevelManager::State::Playing);
    EXPECT_GT(steer, 0.2f) << "holding on the right steers right";
    PushMouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(game.Step());
    EXPECT_GT(game.renderer().stats().drawCalls, 20);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(game.Step()) << "closing the window ends the run";
}

TEST_F(GameWindow, LosingFocusPausesTheGameAndItsSoundUntilItComesBack) {
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(game.Step());
    engine::AudioListener::SetPause(false);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(game.Step());
    double at = game.runtime().clock().frameTime;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(game.Step());
    EXPECT_TRUE(game.paused());
    EXPECT_TRUE(engine::AudioListener::pause());
    EXPECT_EQ(game.runtime().clock().frameTime, at) << "no game time passes in the background";
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(game.Step());
    EXPECT_FALSE(game.paused());
    EXPECT_FALSE(engine::AudioListener::pause());
    EXPECT_GT(game.runtime().clock().frameTime, at);

    // A pause the game made itself (a menu) outlasts the trip to the background.
    engine::AudioListener::SetPause(true);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(game.Step());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(game.Step());
    EXPECT_TRUE(engine::AudioListener::pause());
}

TEST_F(GameWindow, TheDrawnFrameAllocatesNothingOnceRunning) {
    // Into the drive: the car moving, smoke and skid marks about, the controls on screen.
    int x = game.window().width() * 3 / 4, y = game.window().height() * 9 / 10;
    PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(game.Step());
    long worst = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(game.Step());
        long before = brimtest::NewAllocations();
        game.renderer().RenderFrame(game.window().width(), game.window().height());
        worst = std::max(worst, brimtest::NewAllocations() - before);
    }
    // Counted through operator new: Mesa's software driver under the renderer mallocs as it pleases.
    EXPECT_EQ(worst, 0) << "heap allocations in a drawn frame";
    EXPECT_GT(game.renderer().stats().drawCalls, 20);
}

TEST(Screenshot, OfLevel1ShowsTheRoadBelowAndTheCarInFront) {
    brimtest::TempDir dir;
    brimstack::Options o;
    o.headless = true;
    o.autopilot = true;
    o.scene = "Level_1";
    o.dataDir = (dir / "data").string();
    o.seed = 1;
    std::string file = (dir / "shot.png").string();
    brimstack::ScreenshotTaker shots({{file, 3.0}}, 270, 480, o.dt);
    testing::internal::CaptureStdout();
    EXPECT_EQ(brimstack::RunHeadless(o, &shots), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shots.failures(), 0);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no PNG written";
    ASSERT_EQ(w, 270);
    ASSERT_EQ(h, 480);
    auto at = [&](int x, int y) {
        return px + (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3;
    };
    // Road: grey asphalt (or its paint) across the lower middle, above the steering controls.
    int road = 0, red = 0;
    for (int y = h * 55 / 100; y < h * 68 / 100; ++y) {
        for (int x = w * 35 / 100; x < w * 65 / 100; ++x) {
            const unsigned char* p = at(x, y);
            road += std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 30 && p[0] > 70 && p[0] < 170;
        }
    }
    // The car: its red paint around the middle of the picture.
    for (int y = h * 30 / 100; y < h * 60 / 100; ++y) {
        for (int x = w * 20 / 100; x < w * 80 / 100; ++x) {
            const unsigned char* p = at(x, y);
            red += p[0] > 170 && p[1] < 110 && p[2] < 110;
        }
    }
    stbi_image_free(px);
    EXPECT_GT(road, 300);
    EXPECT_GT(red, 400);
}

}  // namespace

namespace {

// The built-in driver in a window works the result menus as the headless run of several levels does:
// it books the coins on the win menu and the next level starts, instead of the run sitting on the win
// menu for ever with the input held.
TEST(GameWindowAutopilot, WorksTheWinMenuOnToTheNextLevel) {
    brimtest::TempDir dir;
    brimstack::Options o;
    o.scene = "Level_1";
    o.autopilot = true;
    o.dataDir = dir.path().string();
    o.seed = 1;
    o.windowWidth = 135;
    o.windowHeight = 240;
    brimstack::WindowedGame game;
    std::string error;
    ASSERT_TRUE(game.Start(o, true, error)) << error;
    game.SetFixedFrameTime(1.0 / 30);
    bool won = false, next = false;
    for (int i = 0; i < 30 * 150 && !next; ++i) {
        ASSERT_TRUE(game.Step());
        LevelManager* lm = LevelManager::Instance();
        const std::string& scene = game.runtime().ActiveScene().name();
        if (lm && scene == "Level_1" && lm->currentState == LevelManager::State::Stopped)
            won = true;
        next = won && scene != "Level_1";
    }
    EXPECT_TRUE(won) << "the driver finished the level";
    EXPECT_TRUE(next) << "and the win menu led on to the next level";
}

}  // namespace
