// OpenAL Soft, opened when a sound device is first asked for (not linked), so a headless run never maps
// it nor the sound server libraries it brings. The device's sources include this after OpenAL's
// headers: each AL call there goes through the table. The page build calls the browser's OpenAL
// directly.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

// Every OpenAL function the sound device calls (extensions come through alcGetProcAddress). A call to
// one not listed here fails to link the game, which does not link OpenAL.
#define BRIM_AL_FUNCTIONS(X) \
    X(alBufferData)          \
    X(alDeleteBuffers)       \
    X(alDeleteSources)       \
    X(alGenBuffers)          \
    X(alGenSources)          \
    X(alSource3f)            \
    X(alSourcePause)         \
    X(alSourcePlay)          \
    X(alSourceStop)          \
    X(alSourcef)             \
    X(alSourcei)             \
    X(alcCloseDevice)        \
    X(alcCreateContext)      \
    X(alcDestroyContext)     \
    X(alcGetCurrentContext)  \
    X(alcGetProcAddress)     \
    X(alcGetString)          \
    X(alcMakeContextCurrent) \
    X(alcOpenDevice)

namespace engine::openal {

#ifdef __EMSCRIPTEN__
inline bool Load(std::string&) {
    return true;
}
#else
struct Functions {
#define BRIM_AL_POINTER(name) decltype(&::name) name = nullptr;
    BRIM_AL_FUNCTIONS(BRIM_AL_POINTER)
#undef BRIM_AL_POINTER
};

// Opens OpenAL Soft once per process; false, with the reason in `error` (the same every time), when the
// library or one of its entry points is missing.
bool Load(std::string& error);
// The entry points; only after Load returned true.
const Functions& Get();
#endif

}  // namespace engine::openal

#if !defined(__EMSCRIPTEN__) && !defined(BRIM_AL_NO_CALL_MACROS)
#define alBufferData (::engine::openal::Get().alBufferData)
#define alDeleteBuffers (::engine::openal::Get().alDeleteBuffers)
#define alDeleteSources (::engine::openal::Get().alDeleteSources)
#define alGenBuffers (::engine::openal::Get().alGenBuffers)
#define alGenSources (::engine::openal::Get().alGenSources)
#define alSource3f (::engine::openal::Get().alSource3f)
#define alSourcePause (::engine::openal::Get().alSourcePause)
#define alSourcePlay (::engine::openal::Get().alSourcePlay)
#define alSourceStop (::engine::openal::Get().alSourceStop)
#define alSourcef (::engine::openal::Get().alSourcef)
#define alSourcei (::engine::openal::Get().alSourcei)
#define alcCloseDevice (::engine::openal::Get().alcCloseDevice)
#define alcCreateContext (::engine::openal::Get().alcCreateContext)
#define alcDestroyContext (::engine::openal::Get().alcDestroyContext)
#define alcGetCurrentContext (::engine::openal::Get().alcGetCurrentContext)
#define alcGetProcAddress (::engine::openal::Get().alcGetProcAddress)
#define alcGetString (::engine::openal::Get().alcGetString)
#define alcMakeContextCurrent (::engine::openal::Get().alcMakeContextCurrent)
#define alcOpenDevice (::engine::openal::Get().alcOpenDevice)
#endif
