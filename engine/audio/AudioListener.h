// The listener: the master volume every source is heard at, and a global pause. One per runtime.
// Both are per runtime: a new Runtime starts at full volume, unpaused.
#pragma once

namespace engine {

class AudioListener {
  public:
    // 0..1; 0 silences everything (sources keep playing and finish on time).
    static float volume();
    static void SetVolume(float volume);
    // While paused no source advances, except those that ignore the listener's pause.
    static bool pause();
    static void SetPause(bool paused);
};

}  // namespace engine
