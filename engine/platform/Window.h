// The platform module of a runtime (its state lives in the runtime's platform slot): an SDL2 window
// with its GL context (3.3 core, or GLES 3.0 where that is what the driver offers), portrait 540x960
// by default, resizable and high-DPI aware, or hidden on SDL's offscreen driver for screenshots with
// no display. Its events feed the engine: the mouse is one finger, touches are fingers, the drawable
// size is the screen size, keys and typed text go to the input, F11 toggles fullscreen.
#pragma once

#include "engine/core/RuntimeModule.h"

#include <string>

struct SDL_Window;

namespace engine {

class Runtime;

struct WindowOptions {
    int width = 540;
    int height = 960;
    bool offscreen = false;  // hidden, on SDL's offscreen driver (no display needed)
    bool vsync = true;
    // Whether the drawable size becomes the input's screen size (off for a picture-taking window beside a
    // headless run, whose UI keeps the screen it was laid out for).
    bool drivesScreen = true;
    std::string title = "Brimstack";
};

class Window final : public RuntimeModule {
  public:
    static constexpr ModuleSlot kSlot = ModuleSlot::Platform;
    static constexpr const char* kName = "platform";

    // Opens the window into rt and makes its GL context current; null with the reason in `error`.
    static Window* Open(Runtime& rt, const WindowOptions& options, std::string& error);
    // Whether a display is there to open a visible window on.
    static bool HasDisplay();

    Window() = default;
    ~Window() override;

    // Handles every pending event; false once the window was asked to close.
    bool PumpEvents();
    void Present();
    // Sleeps until an event arrives or `milliseconds` pass (a paused game in the background).
    void WaitForEvents(int milliseconds);
    int width() const { return drawableWidth_; }
    int height() const { return drawableHeight_; }
    bool focused() const { return focused_; }
    bool closeRequested() const { return closed_; }
    bool isGles() const { return gles_; }
    // Whether presenting waits for the display's refresh (asked for and granted by the driver).
    bool vsync() const { return vsync_; }
    void ToggleFullscreen();
    SDL_Window* sdl() const { return window_; }

  private:
    bool Create(const WindowOptions& options, std::string& error);
    void HandleEvent(const void* event);
    void UpdateSize();
    int FingerSlot(long long fingerId, bool claim);
    void MousePointer(int x, int y, bool down);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    float pixelsPerPoint_ = 1;
    bool focused_ = true;
    bool closed_ = false;
    bool gles_ = false;
    bool vsync_ = false;
    bool mouseDown_ = false;
    bool fullscreen_ = false;
    bool drivesScreen_ = true;
    long long fingers_[10] = {};  // SDL finger id per pointer id (0: free)
    bool sdlStarted_ = false;
};

}  // namespace engine
