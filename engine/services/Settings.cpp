// The process-wide settings store slot.
#include "engine/services/Settings.h"

#include "engine/core/Log.h"

#include <cmath>
#include <set>

namespace engine {
namespace {

struct StoreSlot {
    std::unique_ptr<SettingsStore> store;
    std::set<std::string, std::less<>> warned;  // keys whose stored value was reported
    // Touch the log so it is destroyed after this slot: closing the store at exit may log.
    StoreSlot() { Log::RemoveSink(0); }
};

StoreSlot& Slot() {
    static StoreSlot slot;
    return slot;
}

}  // namespace

void Settings::Install(std::unique_ptr<SettingsStore> store) {
    // Close the old store before the new one is reachable, so its last writes land first.
    Slot().store.reset();
    Slot().store = std::move(store);
    Slot().warned.clear();
}

SettingsStore& Settings::Store() {
    auto& slot = Slot().store;
    if (!slot)
        slot = std::make_unique<MemorySettingsStore>();
    return *slot;
}

void Settings::WarnOnce(std::string_view key, std::string_view message) {
    if (Slot().warned.emplace(key).second)
        Log::Warning(message);
}

int Settings::GetIntInRange(std::string_view key, int def, int min, int max) {
    if (!HasKey(key))
        return def;
    int v = GetInt(key, def);
    if (v >= min && v <= max)
        return v;
    WarnOnce(key, fmt::format("Stored \"{}\" is {}, outside {}..{}: using {}", key, v, min, max, def));
    return def;
}

float Settings::GetFloatInRange(std::string_view key, float def, float min, float max) {
    if (!HasKey(key))
        return def;
    float v = GetFloat(key, def);
    if (std::isfinite(v) && v >= min && v <= max)
        return v;
    WarnOnce(key, fmt::format("Stored \"{}\" is {}, outside {}..{}: using {}", key, v, min, max, def));
    return def;
}

}  // namespace engine
