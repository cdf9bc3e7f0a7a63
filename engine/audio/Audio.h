// The audio module in one include: clips, sources, listener, mixer and the audio model.
// Game code and tests include this; the pieces stay usable on their own.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundSynth.h"
