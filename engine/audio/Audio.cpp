// The audio front game code uses (backend, voice limit, listener) over the current runtime's audio
// module, and the registration of the audio types.
#include "engine/audio/Audio.h"

#include "engine/audio/AudioModule.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
AudioModule& Module() {
    return RequireModule<AudioModule>();
}
}  // namespace

// ---- Audio ----

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend)
        backend = std::make_unique<SilentBackend>();
    Module().backend = std::move(backend);
}

AudioBackend& Audio::Backend() {
    return *Module().backend;
}

void Audio::SetMaxVoices(int count) {
    Module().maxVoices = std::max(0, count);
}

int Audio::MaxVoices() {
    return Module().maxVoices;
}

int Audio::PlayingVoices() {
    return Module().playingVoices;
}

// ---- listener ----

float AudioListener::volume() {
    return Module().listenerVolume;
}

void AudioListener::SetVolume(float volume) {
    Module().listenerVolume = std::clamp(std::isnan(volume) ? 1.0f : volume, 0.0f, 1.0f);
}

bool AudioListener::pause() {
    return Module().listenerPaused;
}

void AudioListener::SetPause(bool paused) {
    Module().listenerPaused = paused;
}

// ---- registration ----

void RegisterAudioTypes() {
    TypeRegistry::Register<AudioClip>();
    TypeRegistry::Register<AudioMixer>();
    TypeRegistry::Register<AudioSource>();
    Resources::RegisterLoader(
        "sound", [](const nlohmann::json& doc, const std::string& path) -> std::unique_ptr<Asset> {
            // As the resource loader shows it: with ".json" when the path names no extension.
            auto slash = path.find_last_of('/');
            bool hasExtension =
                path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
            std::string shown = hasExtension ? path : path + ".json";
            return SynthesizeSound(doc, shown);
        });
}

}  // namespace engine
