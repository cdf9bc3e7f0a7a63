// SDL window, GL context and event translation. Positions go to the input in drawable pixels with the
// origin at the bottom-left, as the engine's screen space has it.
#include "engine/platform/Window.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

#include "engine/platform/SdlLibrary.h"

#if BRIM_HAVE_X11
#include "engine/core/SharedLibrary.h"

#include <X11/Xlib.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

namespace engine {

namespace {

// SDL's own log lines (its warnings about the environment) go to the engine's log as information: the
// window's one error says what the player needs.
void RouteSdlLog(void*, int category, SDL_LogPriority priority, const char* message) {
    Log::Infof("SDL ({}, {}): {}", category, static_cast<int>(priority), message);
}

#if BRIM_HAVE_X11
// An X protocol error while the window and its context are made (a GL driver that cannot start) would
// end the process in Xlib's default handler. Noted instead, it fails the window like any other reason.
struct XErrorNote {
    bool seen = false;
    Display* display = nullptr;
    int code = 0, request = 0, minor = 0;
};
XErrorNote gXError;

int NoteXError(Display* display, XErrorEvent* e) {
    if (!gXError.seen)
        gXError = {true, display, e->error_code, e->request_code, e->minor_code};
    return 0;
}

// Xlib as SDL loaded it (it is not linked: a headless run never maps it); null where SDL came without
// it (no X11 build).
struct Xlib {
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XSync) XSync = nullptr;
    decltype(&::XGetErrorText) XGetErrorText = nullptr;
};
const Xlib* FindXlib() {
    static const Xlib found = [] {
        Xlib x;
        std::string missing;
        if (void* handle = LoadedSharedLibrary("libX11.so.6")) {
            if (!BindEntryPoint(handle, "XSetErrorHandler", x.XSetErrorHandler, missing) ||
                !BindEntryPoint(handle, "XSync", x.XSync, missing) ||
                !BindEntryPoint(handle, "XGetErrorText", x.XGetErrorText, missing))
                x = {};
        }
        return x;
    }();
    return found.XSetErrorHandler ? &found : nullptr;
}

// Xlib's error handler is the process's; it is ours while it lives (SDL's own, set around some of its
// requests, hands back to it).
class XErrorTrap {
  public:
    XErrorTrap() : x_(FindXlib()) {
        gXError = {};
        if (x_)
            previous_ = x_->XSetErrorHandler(NoteXError);
    }
    ~XErrorTrap() {
        if (x_)
            x_->XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // The X error since the last call, after the server has answered every request sent for the window;
    // empty when there was none.
    static std::string Take(SDL_Window* window) {
        const Xlib* x = FindXlib();
        if (!x)
            return {};
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
            x->XSync(info.info.x11.display, False);
        if (!gXError.seen)
            return {};
        char text[160] = "";
        x->XGetErrorText(gXError.display, gXError.code, text, sizeof text);
        std::string error = fmt::format("the GL driver failed (X error {}, request {}.{})", text,
                                        gXError.request, gXError.minor);
        gXError = {};
        return error;
    }

  private:
    const Xlib* x_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};
#else
struct XErrorTrap {
    static std::string Take(SDL_Window*) { return {}; }
};
#endif

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
// While it lives, what the GL libraries print on stderr themselves (Mesa's lines about a driver it
// cannot load) goes to the engine's log as information instead: the window's one error names the
// failure.
class StderrToLog {
  public:
    StderrToLog() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0)
            Close();
    }
    ~StderrToLog() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        std::rewind(file_);
        char line[512];
        while (std::fgets(line, sizeof line, file_)) {
            std::string_view text(line);
            if (text.ends_with('\n'))
                text.remove_suffix(1);
            if (!text.empty())
                Log::Infof("GL driver: {}", text);
        }
        Close();
    }
    StderrToLog(const StderrToLog&) = delete;
    StderrToLog& operator=(const StderrToLog&) = delete;

  private:
    void Close() {
        if (saved_ >= 0)
            close(saved_);
        if (file_)
            std::fclose(file_);
        saved_ = -1;
        file_ = nullptr;
    }
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};
#else
struct StderrToLog {};
#endif

// Runs the SDL window of a runtime. Open installs the input and the window module, Create starts
// SDL and makes the GL context, and PumpEvents then drains the event queue through HandleEvent,
// which updates window state or passes pointers, keys and text to Input. UpdateSize supplies the
// drawable size and pixel ratio that pointer conversion depends on, so it runs at creation and
// after size changes. Mouse and fingers share Input's pointer ids, arbitrated by mouseDown_ and
// fingers_.
void SetContextAttributes(bool gles) {
    // Clears whatever the previous attempt set. SDL reads these attributes when the window is
    // created, so this has to run before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

// Leaves out untouched when it returns false, so callers must test the result before reading the
// key.
bool KeyOf(SDL_Keycode k, Key& out) {
    switch (k) {
        case SDLK_BACKSPACE:
            out = Key::Backspace;
            return true;
        case SDLK_RETURN:
            out = Key::Return;
            return true;
        case SDLK_ESCAPE:
            out = Key::Escape;
            return true;
        case SDLK_LEFT:
            out = Key::Left;
            return true;
        case SDLK_RIGHT:
            out = Key::Right;
            return true;
        case SDLK_UP:
            out = Key::Up;
            return true;
        case SDLK_DOWN:
            out = Key::Down;
            return true;
        case SDLK_SPACE:
            out = Key::Space;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Window::HasDisplay() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#endif
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

Window* Window::Open(Runtime& rt, const WindowOptions& options, std::string& error) {
    // A window already installed is returned as it is; options and error are then not looked at.
    if (Window* w = rt.FindModule<Window>())
        return w;
    InstallInput(rt);  // the events it hands on
    Window& w = rt.InstallModule<Window>();
    if (!w.Create(options, error))
        return nullptr;
    return &w;
}

bool Window::Create(const WindowOptions& o, std::string& error) {
    if (!sdl::Load(error))
        return false;
    SDL_LogSetOutputFunction(RouteSdlLog, nullptr);
    // With no display named, SDL's probing of each video driver only prints complaints (Wayland's about
    // XDG_RUNTIME_DIR) before it finds none; a driver asked for by name is still tried.
    if (!o.offscreen && !HasDisplay() && !std::getenv("SDL_VIDEODRIVER")) {
        error = "no display to open a window on";
        return false;
    }
    if (o.offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    StderrToLog driverLines;
    XErrorTrap trap;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers arrive as fingers only
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL could not start its video: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;
    // With no display SDL falls back to its offscreen or dummy driver: a window nobody could see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!o.offscreen && driver &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "no display to open a window on";
        return false;
    }
    drivesScreen_ = o.drivesScreen;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                   (o.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    std::string driverError;
    for (bool gles : {false, true}) {
        SetContextAttributes(gles);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
        if (!window_)
            continue;
        context_ = SDL_GL_CreateContext(window_);
        std::string xError = XErrorTrap::Take(window_);
        if (context_ && xError.empty()) {
            gles_ = gles;
            break;
        }
        if (!xError.empty())
            driverError = xError;
        if (context_)
            SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_ || !context_) {
        if (driverError.empty())
            driverError = XErrorTrap::Take(nullptr);  // one while no window was made
        error = "no OpenGL 3.3 or GLES 3.0 context: " + (driverError.empty() ? SDL_GetError() : driverError);
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0)
        SDL_GL_SetSwapInterval(1);
    if (!o.vsync)
        SDL_GL_SetSwapInterval(0);
    vsync_ = SDL_GL_GetSwapInterval() != 0;
#ifdef __EMSCRIPTEN__
    vsync_ = true;  // the browser's animation frames pace the page's loop
#endif
    SDL_StartTextInput();
    UpdateSize();
    return true;
}

// Undoes Create in reverse: context, window, then SDL. Each part is tested because Create can stop
// halfway.
Window::~Window() {
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
    if (sdlStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

void Window::UpdateSize() {
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    SDL_GetWindowSize(window_, &ww, &wh);
    // An empty size leaves the last values in place, so pointer conversion and Screen are not
    // given a zero size.
    if (pw <= 0 || ph <= 0)
        return;
    drawableWidth_ = pw;
    drawableHeight_ = ph;
    // A window 540 points wide with a drawable of 1080 pixels gives 2.
    pixelsPerPoint_ = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
    if (drivesScreen_)
        Screen::SetSize(pw, ph);
}

void Window::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    UpdateSize();
}

void Window::MousePointer(int x, int y, bool down) {
    // SDL gives mouse positions in window points from the top-left. With ratio 2 and a drawable
    // height of 1920, (100, 200) becomes (200, 1920 - 400) = (200, 1520).
    Vec2 p(static_cast<float>(x) * pixelsPerPoint_,
           static_cast<float>(drawableHeight_) - static_cast<float>(y) * pixelsPerPoint_);
    Input::SetPointer(0, p, down);
}

// Finds the pointer id of an SDL finger, or with claim takes the lowest free one. Ids are stored
// plus one because 0 marks a free slot and a finger id can itself be 0. Returns -1 for an unknown
// finger without claim, or when no slot is free.
int Window::FingerSlot(long long id, bool claim) {
    for (int i = 0; i < 10; ++i) {
        if (fingers_[i] == id + 1)
            return i;
    }
    if (!claim)
        return -1;
    // The first finger is pointer 0 unless the mouse holds it.
    for (int i = mouseDown_ ? 1 : 0; i < 10; ++i) {
        if (fingers_[i] == 0) {
            fingers_[i] = id + 1;
            return i;
        }
    }
    return -1;
}

void Window::HandleEvent(const void* raw) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                UpdateSize();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                     e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                focused_ = false;
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                     e.window.event == SDL_WINDOWEVENT_RESTORED)
                focused_ = true;
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                closed_ = true;
#ifdef __EMSCRIPTEN__
            // The page's tab was hidden or shown again.
            else if (e.window.event == SDL_WINDOWEVENT_HIDDEN)
                focused_ = false;
            else if (e.window.event == SDL_WINDOWEVENT_SHOWN)
                focused_ = true;
#endif
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
                mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
                MousePointer(e.button.x, e.button.y, mouseDown_);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_)
                MousePointer(e.motion.x, e.motion.y, true);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int slot = FingerSlot(static_cast<long long>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
            if (slot < 0)
                break;
            Vec2 p(e.tfinger.x * static_cast<float>(drawableWidth_),
                   (1.0f - e.tfinger.y) * static_cast<float>(drawableHeight_));
            Input::SetPointer(slot, p, e.type != SDL_FINGERUP);
            if (e.type == SDL_FINGERUP)
                fingers_[slot] = 0;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                ToggleFullscreen();
                break;
            }
            Key k;
            if (KeyOf(e.key.keysym.sym, k))
                Input::SetKey(k, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_TEXTINPUT:
            Input::TypeText(e.text.text);
            break;
        default:
            break;
    }
}

bool Window::PumpEvents() {
    SDL_Event e;
    // Drains the whole queue even after a close request. Nothing resets closed_, so later calls
    // keep returning false.
    while (SDL_PollEvent(&e))
        HandleEvent(&e);
    return !closed_;
}

void Window::WaitForEvents(int milliseconds) {
#ifdef __EMSCRIPTEN__
    (void)milliseconds;  // the browser calls the page's loop again when there is something to do
#else
    SDL_WaitEventTimeout(nullptr, milliseconds);
#endif
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
