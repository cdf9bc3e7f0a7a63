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

    // Replaces the store (the previous one is closed). Null goes back to a fresh in-memory store.
    static void Install(std::unique_ptr<SettingsStore> store);
    // The installed store; references stay valid until the next Install.
    static SettingsStore& Store();
};

}  // namespace engine
