// Sound recipes: clips described as text (tones, noise, sweeps, envelopes, notes) and rendered to
// samples when loaded. Content files of kind "sound" hold one recipe; the loader is registered by
// RegisterAudioTypes().
#pragma once

#include "engine/audio/AudioClip.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

// Renders a recipe document; throws ContentError naming `shownName` and the bad field.
std::unique_ptr<AudioClip> SynthesizeSound(const nlohmann::json& recipe, const std::string& shownName);

// Frequency in Hz of a note name such as "A4", "C#5" or "Eb3" (A4 = 440 Hz); 0 when malformed.
double NoteFrequency(const std::string& note);

}  // namespace engine
