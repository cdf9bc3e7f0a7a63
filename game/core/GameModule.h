// The game's per-runtime state: one module in the runtime's Game slot, holding one state record per
// kind (the controls' steering values, the live level manager, HUD and camera, the cached data
// assets...). Each folder declares its own record next to the class that uses it, a plain struct whose
// member initialisers are the start values:
//
//     struct SwapState {
//         float sensitivity = -1.0f;
//         float horizontal = 0.0f;
//     };
//     Core::GameState<SwapState>().horizontal = h;
//
// A record is made the first time it is asked for and lives as long as the runtime, so every runtime
// (every test) starts from the start values and nothing is reset by hand. The classes' static names
// (`LevelManager::Instance()`, `Controller::GetHorizontal()`) read their record; nothing else in game/
// keeps state outside a scene object or this module. InstallGame(rt) installs the module
// (InstallGameRuntime does); a runtime that did not gets it when a record is first asked for there, as an
// engine module installs the one it needs. Asking with no runtime at all is a ModuleError.
#pragma once

#include "engine/core/Runtime.h"
#include "engine/core/RuntimeModule.h"

#include <memory>
#include <utility>
#include <vector>

namespace Wrenfold::Brimstack::Core {

class GameModule final : public engine::RuntimeModule {
  public:
    static constexpr engine::ModuleSlot kSlot = engine::ModuleSlot::Game;
    static constexpr const char* kName = "game";

    GameModule() = default;
    ~GameModule() override;

    // The record of kind S, made from its start values the first time.
    template <class S>
    S& State();
    // The record of kind S if one was made (a lookup that only reads makes none, and so no heap use).
    template <class S>
    S* Find() const;

  private:
    template <class S>
    static inline const char kKey = 0;  // its address tells the kinds apart

    struct Entry {
        const void* key;
        std::shared_ptr<void> record;
    };
    std::vector<Entry> records_;
    std::vector<void (*)(GameModule&)> installed_;  // installers already run here

    friend GameModule& InstallGame(engine::Runtime& rt);
};

// Installs the game module into rt (installing twice keeps the one there) and runs there every
// installer registered so far that has not run there yet.
GameModule& InstallGame(engine::Runtime& rt);

// Registers a function run once in every runtime's game module, when it is installed (or, for one
// installed before, at its next InstallGame): how a higher folder subscribes to a lower one's events
// in each runtime (the UI opening the result menus on the level manager's events). Process-wide, like
// type registration; registering a function twice keeps one.
void AddGameInstaller(void (*install)(GameModule& game));

// The game module of the current runtime, installed there if it was not.
GameModule& CurrentGame();

// The record of kind S in the current runtime.
template <class S>
S& GameState() {
    return CurrentGame().State<S>();
}

// The record of kind S in the current runtime, if it was made.
template <class S>
S* FindGameState() {
    return CurrentGame().Find<S>();
}

template <class S>
S* GameModule::Find() const {
    for (const Entry& e : records_) {
        if (e.key == &kKey<S>)
            return static_cast<S*>(e.record.get());
    }
    return nullptr;
}

template <class S>
S& GameModule::State() {
    if (S* found = Find<S>())
        return *found;
    auto record = std::make_shared<S>();
    S& ref = *record;
    records_.push_back({&kKey<S>, std::move(record)});
    return ref;
}

}  // namespace Wrenfold::Brimstack::Core
