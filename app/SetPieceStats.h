// What a headless run met of the level's set pieces: glove hits, rocket blasts, pedestrians hit, coins
// handed over, train hits, barriers broken, trucks exploded, cubes cut, the best cube combo and the
// rest. It reads the set pieces' public state after every frame; the summary's "setPieces" object lists
// the counts of the kinds the level has.
#pragma once

#include "engine/core/Object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace brimstack {

class SetPieceStats {
  public:
    // Starts watching the active scene's set pieces (again from zero).
    void Watch();
    void Update();
    void AddToSummary(nlohmann::json& summary) const;

  private:
    // One watched object: its share of a counter, read each frame while it lives. A count only grows;
    // an object that is gone keeps its last share, or takes `gone` when that is set (a coin that is gone
    // was handed over).
    struct Watcher {
        engine::Ref<engine::Object> object;
        std::size_t counter = 0;
        std::function<int(engine::Object&)> read;
        int gone = -1;
        int share = 0;
    };
    template <class T>
    void Track(const std::string& key, std::function<int(T&)> read, int gone = -1);

    std::vector<std::string> keys_;
    std::vector<Watcher> watchers_;
};

}  // namespace brimstack
