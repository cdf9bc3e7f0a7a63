// The process-wide settings store slot.
#include "engine/services/Settings.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

struct StoreSlot {
    std::unique_ptr<SettingsStore> store;
    // Touch the log so it is destroyed after this slot: closing the store at exit may log.
    StoreSlot() { Log::RemoveSink(0); }
};

std::unique_ptr<SettingsStore>& Slot() {
    static StoreSlot slot;
    return slot.store;
}

}  // namespace

void Settings::Install(std::unique_ptr<SettingsStore> store) {
    // Close the old store before the new one is reachable, so its last writes land first.
    Slot().reset();
    Slot() = std::move(store);
}

SettingsStore& Settings::Store() {
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<MemorySettingsStore>();
    return *slot;
}

}  // namespace engine
