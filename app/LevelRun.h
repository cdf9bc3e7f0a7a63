// A headless run over several levels through the menus: from the boot scene on, it notes each level
// played (its result, coin score and the coins it booked), the catalogue levels passed over because
// their scenes are not built yet, and ends once the wanted number of levels is finished (won, or lost
// and skipped; a retried loss does not count). The summary ends with what is stored: wallet, keys, current
// level and car.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Wrenfold::Brimstack::Manager {
class LevelManager;
}

namespace brimstack {

class LevelRun {
  public:
    LevelRun(engine::Runtime& rt, int levels);

    void AfterFrame();
    bool Finished() const { return done_ || !error_.empty(); }
    // Why the run stopped short (a level that never ended, a boot that never reached a level).
    const std::string& error() const { return error_; }
    nlohmann::ordered_json Summary() const;

  private:
    struct Entry {
        std::string level;
        int index = -1;
        std::string result = "Unfinished";
        int coinScore = 0;
        int coinsBooked = 0;
        double seconds = 0;
        double startedAt = 0;
        int walletAtStart = 0;
        bool closed = false;  // the next scene came: seconds and coins booked are final
    };
    void Close(const std::string& nextScene);
    void Open(Wrenfold::Brimstack::Manager::LevelManager& lm);
    void NoteLevelsWithoutScene(int from, int to);

    engine::Runtime& rt_;
    int wanted_;
    int finished_ = 0;  // levels behind the player: won, or lost and skipped (not retried)
    bool done_ = false;
    std::string error_;
    engine::Ref<Wrenfold::Brimstack::Manager::LevelManager> current_;
    std::vector<Entry> entries_;
    std::vector<std::string> withoutScene_;
    int storedIndex_ = 0;
};

}  // namespace brimstack
