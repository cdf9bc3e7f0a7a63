// Boot and run of the game for the executable: content, types, stored progress, the first scene.
#pragma once

#include "app/Options.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace engine {
class Runtime;
}

namespace brimstack {

// Told after every frame of a run (the screenshot taker); Done() ends the run early.
class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    virtual void AfterFrame(engine::Runtime& rt) = 0;
    virtual bool Done() const { return false; }
};

// The process-wide part of starting a run: log level, content root, data directory and settings
// store, outside services, the random seed. A run of the built-in driver given no data directory gets
// one of its own, removed by FinishRun. False, with the reason in `error`, when no content is found.
bool PrepareRun(const Options& options, std::string& error);
// The end of a run: outside services shut down, a data directory made for the run removed.
void FinishRun();
// Types, modules and build list of a new runtime, then the first scene: the options' level, else the
// boot scene (which loads the player's current level). False, with a message on stderr, when it cannot
// be started.
bool StartGame(engine::Runtime& rt, const Options& options);

class RunRecorder;
class GhostRuns;
// The best won runs kept in the data folder, when --ghost asks for them; else null. A run being
// recorded lends its content version, so the content is fingerprinted once.
std::unique_ptr<GhostRuns> MakeGhost(engine::Runtime& rt, const Options& o, const RunRecorder* recorder);
// Starts recording the run to --record's file, once its first scene runs; null when not asked. A
// file that cannot be written is said on stderr and the run goes on unrecorded.
std::unique_ptr<RunRecorder> StartRecording(engine::Runtime& rt, const Options& o,
                                            std::unique_ptr<RunRecorder> recorder);

// Runs the game headless as the options say and prints the summary line; returns the exit status.
int RunHeadless(const Options& options, FrameObserver* observer = nullptr);
// --check-content: prints each problem and a closing count; 0 when there is none, 1 otherwise.
int RunContentCheck(const Options& options);

}  // namespace brimstack
