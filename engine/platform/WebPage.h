// The page the web build runs in (Emscripten only): what the game needs from the browser beyond
// SDL's window and events. The page's script (web/brimstack.js) mounts the stored progress before the
// game starts and keeps it in IndexedDB; this side asks it to store again after every write, reads the
// page's address and size, publishes values for the page to read, and vibrates the phone.
#pragma once

#include "engine/services/Haptics.h"
#include "engine/services/SettingsStore.h"

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::web {

// The folder whose files the page keeps in IndexedDB (the data directory on the web).
inline constexpr const char* kStorageFolder = "/data";

// Whether the browser lets the page keep its files between visits (false in a private window that
// refuses IndexedDB: progress then lasts for this visit, and the page says so).
bool StorageIsPersistent();
// Asks the page to copy the storage folder to IndexedDB; writes that come while a copy runs are
// taken by one more copy after it.
void SyncStorage();

// The value of `name` in the page address's query (`?autopilot&levels=2`): empty when absent,
// "" also for a bare flag (then `HasQueryFlag` tells it is there).
std::string QueryValue(std::string_view name);
bool HasQueryFlag(std::string_view name);
// The size of the page's viewport in CSS pixels.
void ViewportSize(int& width, int& height);

// Sets `window.brimstack[name]` to the JSON text parsed (the page and its tests read it).
void Publish(std::string_view name, const std::string& json);

// A settings store that asks the page to store its folder after every write (the store it wraps
// has committed the write to its file by then).
class SyncedSettingsStore final : public SettingsStore {
  public:
    explicit SyncedSettingsStore(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {}

    int GetInt(std::string_view key, int def = 0) override { return store_->GetInt(key, def); }
    float GetFloat(std::string_view key, float def = 0) override { return store_->GetFloat(key, def); }
    std::string GetString(std::string_view key, std::string_view def = "") override {
        return store_->GetString(key, def);
    }
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override { return store_->HasKey(key); }
    SettingsEntries Entries() override { return store_->Entries(); }
    void DeleteKey(std::string_view key) override;
    std::optional<int> AddInt(std::string_view key, int delta, int min = INT_MIN, int max = INT_MAX) override;

  private:
    std::unique_ptr<SettingsStore> store_;
};

// Vibration through the browser's `navigator.vibrate`, where the browser has it (phones mostly).
class BrowserHaptics final : public Haptics {
  protected:
    void DoVibrate(int milliseconds) override;
};

}  // namespace engine::web
