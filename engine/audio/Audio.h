// The audio module's front: the current runtime's backend and voice limit, its installation and the
// registration of the audio types. In one include with it: clips, sources, listener and mixer (game
// code and tests include this; the pieces stay usable on their own).
#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundSynth.h"

#include <memory>

namespace engine {

class Runtime;

class Audio {
  public:
    // Replaces the backend of the current runtime's audio module (null: the silent one).
    static void SetBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend& Backend();
    // Voices mixed at once; the rest play on unheard (and still finish on time).
    static void SetMaxVoices(int count);
    static int MaxVoices();
    // Every voice sounding after the last frame, heard or not.
    static int PlayingVoices();
};

// Installs the runtime's audio module (AudioModule.h) with the silent backend. Audio sources and the
// listener in a runtime without it are a ModuleError.
void InstallAudio(Runtime& rt);
// Registers the audio component and asset types and the "sound" content loader.
void RegisterAudioTypes();

}  // namespace engine
