// SDL2, opened when a window or a game controller is first asked for (not linked), so a headless run
// never maps it nor the X11, Wayland and sound server libraries it depends on. The platform's sources
// include this after SDL's headers: each SDL call there goes through the table. The page build links
// SDL statically and calls it directly.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

// Every SDL function the platform layer calls. The game does not link SDL: a call to one not listed
// here fails to link.
#define BRIM_SDL_FUNCTIONS(X)        \
    X(SDL_CreateWindow)              \
    X(SDL_DestroyWindow)             \
    X(SDL_GL_CreateContext)          \
    X(SDL_GL_DeleteContext)          \
    X(SDL_GL_GetDrawableSize)        \
    X(SDL_GL_GetSwapInterval)        \
    X(SDL_GL_MakeCurrent)            \
    X(SDL_GL_ResetAttributes)        \
    X(SDL_GL_SetAttribute)           \
    X(SDL_GL_SetSwapInterval)        \
    X(SDL_GL_SwapWindow)             \
    X(SDL_GameControllerClose)       \
    X(SDL_GameControllerGetAttached) \
    X(SDL_GameControllerOpen)        \
    X(SDL_GameControllerRumble)      \
    X(SDL_GetCurrentVideoDriver)     \
    X(SDL_GetError)                  \
    X(SDL_GetWindowSize)             \
    X(SDL_GetWindowWMInfo)           \
    X(SDL_Init)                      \
    X(SDL_InitSubSystem)             \
    X(SDL_IsGameController)          \
    X(SDL_LogSetOutputFunction)      \
    X(SDL_NumJoysticks)              \
    X(SDL_PollEvent)                 \
    X(SDL_QuitSubSystem)             \
    X(SDL_SetHint)                   \
    X(SDL_SetWindowFullscreen)       \
    X(SDL_StartTextInput)            \
    X(SDL_WaitEventTimeout)          \
    X(SDL_strcmp)

namespace engine::sdl {

#ifdef __EMSCRIPTEN__
inline bool Load(std::string&) {
    return true;
}
#else
struct Functions {
#define BRIM_SDL_POINTER(name) decltype(&::name) name = nullptr;
    BRIM_SDL_FUNCTIONS(BRIM_SDL_POINTER)
#undef BRIM_SDL_POINTER
};

// Opens SDL once per process; false, with the reason in `error` (the same every time), when the library
// or one of its entry points is missing.
bool Load(std::string& error);
// The entry points; only after Load returned true.
const Functions& Get();
#endif

}  // namespace engine::sdl

#if !defined(__EMSCRIPTEN__) && !defined(BRIM_SDL_NO_CALL_MACROS)
#define SDL_CreateWindow (::engine::sdl::Get().SDL_CreateWindow)
#define SDL_DestroyWindow (::engine::sdl::Get().SDL_DestroyWindow)
#define SDL_GL_CreateContext (::engine::sdl::Get().SDL_GL_CreateContext)
#define SDL_GL_DeleteContext (::engine::sdl::Get().SDL_GL_DeleteContext)
#define SDL_GL_GetDrawableSize (::engine::sdl::Get().SDL_GL_GetDrawableSize)
#define SDL_GL_GetSwapInterval (::engine::sdl::Get().SDL_GL_GetSwapInterval)
#define SDL_GL_MakeCurrent (::engine::sdl::Get().SDL_GL_MakeCurrent)
#define SDL_GL_ResetAttributes (::engine::sdl::Get().SDL_GL_ResetAttributes)
#define SDL_GL_SetAttribute (::engine::sdl::Get().SDL_GL_SetAttribute)
#define SDL_GL_SetSwapInterval (::engine::sdl::Get().SDL_GL_SetSwapInterval)
#define SDL_GL_SwapWindow (::engine::sdl::Get().SDL_GL_SwapWindow)
#define SDL_GameControllerClose (::engine::sdl::Get().SDL_GameControllerClose)
#define SDL_GameControllerGetAttached (::engine::sdl::Get().SDL_GameControllerGetAttached)
#define SDL_GameControllerOpen (::engine::sdl::Get().SDL_GameControllerOpen)
#define SDL_GameControllerRumble (::engine::sdl::Get().SDL_GameControllerRumble)
#define SDL_GetCurrentVideoDriver (::engine::sdl::Get().SDL_GetCurrentVideoDriver)
#define SDL_GetError (::engine::sdl::Get().SDL_GetError)
#define SDL_GetWindowSize (::engine::sdl::Get().SDL_GetWindowSize)
#define SDL_GetWindowWMInfo (::engine::sdl::Get().SDL_GetWindowWMInfo)
#define SDL_Init (::engine::sdl::Get().SDL_Init)
#define SDL_InitSubSystem (::engine::sdl::Get().SDL_InitSubSystem)
#define SDL_IsGameController (::engine::sdl::Get().SDL_IsGameController)
#define SDL_LogSetOutputFunction (::engine::sdl::Get().SDL_LogSetOutputFunction)
#define SDL_NumJoysticks (::engine::sdl::Get().SDL_NumJoysticks)
#define SDL_PollEvent (::engine::sdl::Get().SDL_PollEvent)
#define SDL_QuitSubSystem (::engine::sdl::Get().SDL_QuitSubSystem)
#define SDL_SetHint (::engine::sdl::Get().SDL_SetHint)
#define SDL_SetWindowFullscreen (::engine::sdl::Get().SDL_SetWindowFullscreen)
#define SDL_StartTextInput (::engine::sdl::Get().SDL_StartTextInput)
#define SDL_WaitEventTimeout (::engine::sdl::Get().SDL_WaitEventTimeout)
#define SDL_strcmp (::engine::sdl::Get().SDL_strcmp)
#endif
