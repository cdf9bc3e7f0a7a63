// Sound recipes: clips described as text (tones, noise, sweeps, envelopes, notes), checked when
// loaded and rendered to samples on a worker thread. Content files of kind "sound" hold one recipe; the
// loader is registered by RegisterAudioTypes().
#pragma once

#include "engine/audio/AudioClip.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

// A clip of a recipe document; throws ContentError naming `shownName` and the bad field. The clip's
// length is known at once; its samples are rendered on a worker thread (or by the first caller of
// data() that gets there first). A recipe is rendered once per process: its samples are kept,
// read-only, and shared by every clip of the same recipe text in every runtime.
std::unique_ptr<AudioClip> SynthesizeSound(const nlohmann::json& recipe, const std::string& shownName);
// Renders a recipe document afresh (what SynthesizeSound caches).
std::unique_ptr<AudioClip> RenderSound(const nlohmann::json& recipe, const std::string& shownName);

// Frequency in Hz of a note name such as "A4", "C#5" or "Eb3" (A4 = 440 Hz); 0 when malformed.
double NoteFrequency(const std::string& note);

}  // namespace engine
