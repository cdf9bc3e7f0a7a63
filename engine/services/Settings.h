// Process-wide access to the settings store for game code: static calls that forward to the
// installed store. With nothing installed, an in-memory store is created on first use, so tests
// and tools need no set-up. Use from the main thread.
#pragma once

#include "engine/services/DataDirectory.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/SqliteSettingsStore.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Settings {
  public:
    Settings() = delete;

    static int GetInt(std::string_view key, int def = 0) { return Store().GetInt(key, def); }
    static float GetFloat(std::string_view key, float def = 0) { return Store().GetFloat(key, def); }
    static std::string GetString(std::string_view key, std::string_view def = "") {
        return Store().GetString(key, def);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    // Adds to a stored integer against the store's own value (see SettingsStore::AddInt).
    static std::optional<int> AddInt(std::string_view key, int delta, int min = INT_MIN, int max = INT_MAX) {
        return Store().AddInt(key, delta, min, max);
    }

    // Reads a stored value that must lie in [min, max]. One outside it (or a float that is not a finite
    // number) reads as `def`, with a warning naming the key once while this store is installed; the
    // stored value is kept as it is.
    static int GetIntInRange(std::string_view key, int def, int min, int max);
    static float GetFloatInRange(std::string_view key, float def, float min, float max);
    // Logs a warning about the stored value under `key`, once per key while this store is installed.
    static void WarnOnce(std::string_view key, std::string_view message);

    // Replaces the store (the previous one is closed). Null goes back to a fresh in-memory store.
    static void Install(std::unique_ptr<SettingsStore> store);
    // The installed store; references stay valid until the next Install.
    static SettingsStore& Store();
};

}  // namespace engine
