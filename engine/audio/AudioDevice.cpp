// Opening OpenAL Soft: the default device, or its loopback device for tests. Failing that, one warning
// and the silent backend.
#include "engine/audio/AudioDevice.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

#ifdef __EMSCRIPTEN__
// The browser's OpenAL has the device pause extension but no alext.h and no loopback device.
#include <AL/alc.h>
using LPALCDEVICEPAUSESOFT = void (*)(ALCdevice* device);
#else
#include <AL/alext.h>
#endif

#include "engine/audio/OpenAlLibrary.h"

#if BRIM_HAVE_ALSA
#include "engine/core/SharedLibrary.h"

#include <alsa/asoundlib.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {

#if BRIM_HAVE_ALSA
void AlsaLineToLog(const char* file, int line, const char* function, int, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Log::Infof("ALSA ({}:{} {}): {}", file ? file : "?", line, function ? function : "?", text);
}
#endif

// Without a sound card ALSA and OpenAL Soft print a dozen lines of their own before the device's one
// warning. ALSA's go to the engine's log as information; OpenAL Soft logs nothing unless
// ALSOFT_LOGLEVEL asks for it (it reads the variable at its first call, so this comes first).
void QuietSoundLibraries() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
#if BRIM_HAVE_ALSA
    // ALSA is not linked: opened here (OpenAL Soft opens the same library when it tries ALSA), its
    // handler set once for the process.
    static const bool quiet = [] {
        std::string error, missing;
        decltype(&snd_lib_error_set_handler) setHandler = nullptr;
        void* alsa = OpenSharedLibrary("libasound.so.2", error);
        if (!alsa || !BindEntryPoint(alsa, "snd_lib_error_set_handler", setHandler, missing))
            return false;
        setHandler(AlsaLineToLog);
        return true;
    }();
    (void)quiet;
#endif
}

}  // namespace

// Installs the audio model and one device module per runtime, then swaps the model's backend for
// an OpenAL one if a context could be created. A second Open returns the first device whatever its
// loopback argument, and does not try again after a failure. Without a context the other methods
// return at once; with one, SetSuspended acts only on real devices and Render only on loopback
// ones.
AudioDevice& AudioDevice::Open(Runtime& rt, bool loopback) {
    if (AudioDevice* d = rt.FindModule<AudioDevice>())
        return *d;
    InstallAudio(rt);  // the model it plays, silent until a device is open
    AudioDevice& d = rt.InstallModule<AudioDevice>();
    d.Start(rt, loopback);
    return d;
}

void AudioDevice::Start(Runtime& rt, bool loopback) {
    if (std::string error; !openal::Load(error)) {
        Log::Warningf("No sound device ({}): the game plays silently", error);
        return;
    }
    QuietSoundLibraries();
    loopback_ = loopback;
    auto ctx = std::make_shared<AlContext>();
    ctx->loopback = loopback;
    if (loopback) {
#ifndef __EMSCRIPTEN__
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        ctx->device = open ? open(nullptr) : nullptr;
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_FREQUENCY,
                                kLoopbackRate,
                                0};
        ctx->context = ctx->device ? alcCreateContext(ctx->device, attrs) : nullptr;
#endif
    } else {
        ctx->device = alcOpenDevice(nullptr);
        ctx->context = ctx->device ? alcCreateContext(ctx->device, nullptr) : nullptr;
    }
    if (!ctx->context) {
        Log::Warning(loopback ? "OpenAL Soft has no loopback device: the game plays silently"
                              : "No sound device could be opened: the game plays silently");
        return;
    }
    alcMakeContextCurrent(ctx->context);
    const ALCchar* n = alcGetString(ctx->device, ALC_DEVICE_SPECIFIER);
    name_ = n ? n : "";
    context_ = ctx;
    rt.Module<AudioModule>().backend = std::make_unique<OpenAlBackend>(ctx);
}

AudioDevice::~AudioDevice() = default;

void AudioDevice::SetSuspended(bool suspended) {
    if (!context_ || suspended == suspended_ || loopback_)
        return;
    suspended_ = suspended;
    // Both functions have the same signature, so one cast serves either name.
    const char* fn = suspended ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    if (auto f = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(context_->device, fn)))
        f(context_->device);
}

void AudioDevice::Render(float* interleaved, int frames) {
    if (!context_ || !loopback_ || frames <= 0)
        return;
#ifndef __EMSCRIPTEN__
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(context_->device, "alcRenderSamplesSOFT"));
    if (render)
        render(context_->device, interleaved, frames);
#else
    (void)interleaved;
#endif
}

}  // namespace engine
