// The silent backend: counts what a device would have mixed.
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

void SilentBackend::Mix(const std::vector<AudioVoice>& voices, double seconds) {
    ++mixCalls;
    framesMixed += static_cast<std::uint64_t>(std::llround(seconds * 48000.0));
    now_.clear();
    for (const AudioVoice& v : voices) {
        if (std::find(heard_.begin(), heard_.end(), v.id) == heard_.end())
            ++voicesStarted;
        now_.push_back(v.id);
    }
    heard_.swap(now_);
    lastVoices = voices;
}

}  // namespace engine
