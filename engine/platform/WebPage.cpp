// The browser side of the web build, through small pieces of JavaScript; the page's own script
// (web/brimstack.js) defines the `brimstack` object these call.
#include "engine/platform/WebPage.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

namespace engine::web {

// These functions run short JavaScript snippets on the page. Text crosses in the module's memory
// as zero-terminated UTF-8, and results come back as ints, be they flags, sizes or addresses.
// Settings writes go to the wrapped store first and then to SyncStorage, which does nothing if the
// page has no such function.
bool StorageIsPersistent() {
    return EM_ASM_INT({ return window.brimstack && window.brimstack.storagePersistent ? 1 : 0; }) != 0;
}

void SyncStorage() {
    EM_ASM({
        if (window.brimstack && window.brimstack.syncStorage)
            window.brimstack.syncStorage();
    });
}

namespace {

// The query value as malloc'd text, or null when the name is absent.
char* QueryText(std::string_view name) {
    // UTF8ToString reads up to a terminating zero, which a string_view need not have, hence the
    // copy.
    std::string n(name);
    // The extra byte holds the terminator: the value "2" takes 2 bytes, a bare flag 1. The caller
    // must free the result.
    int address = EM_ASM_INT(
        {
            var params = new URLSearchParams(window.location.search);
            var name = UTF8ToString($0);
            if (!params.has(name))
                return 0;
            var value = params.get(name);
            var size = lengthBytesUTF8(value) + 1;
            var ptr = _malloc(size);
            stringToUTF8(value, ptr, size);
            return ptr;
        },
        n.c_str());
    return reinterpret_cast<char*>(static_cast<std::intptr_t>(address));  // wasm32: addresses are ints
}

}  // namespace

std::string QueryValue(std::string_view name) {
    char* text = QueryText(name);
    if (!text)
        return {};
    std::string value(text);
    std::free(text);
    return value;
}

// A bare flag still yields an allocated empty string, so its pointer is not null; an absent name
// yields null, which free accepts.
bool HasQueryFlag(std::string_view name) {
    char* text = QueryText(name);
    std::free(text);
    return text != nullptr;
}

void ViewportSize(int& width, int& height) {
    // Rounded and kept at 1 or more: 411.4 becomes 411 and 0 becomes 1, so callers never get an
    // empty size.
    width = EM_ASM_INT({ return Math.max(1, Math.round(window.innerWidth)); });
    height = EM_ASM_INT({ return Math.max(1, Math.round(window.innerHeight)); });
}

// The text must be valid JSON, as JSON.parse throws on anything else.
void Publish(std::string_view name, const std::string& json) {
    std::string n(name);
    EM_ASM(
        {
            window.brimstack = window.brimstack || {};
            window.brimstack.publish(UTF8ToString($0), JSON.parse(UTF8ToString($1)));
        },
        n.c_str(), json.c_str());
}

void SyncedSettingsStore::SetInt(std::string_view key, int value) {
    // The write comes first, or the page could copy the folder without the new value.
    store_->SetInt(key, value);
    SyncStorage();
}

void SyncedSettingsStore::SetFloat(std::string_view key, float value) {
    store_->SetFloat(key, value);
    SyncStorage();
}

void SyncedSettingsStore::SetString(std::string_view key, std::string_view value) {
    store_->SetString(key, value);
    SyncStorage();
}

void SyncedSettingsStore::DeleteKey(std::string_view key) {
    store_->DeleteKey(key);
    SyncStorage();
}

std::optional<int> SyncedSettingsStore::AddInt(std::string_view key, int delta, int min, int max) {
    std::optional<int> sum = store_->AddInt(key, delta, min, max);
    // An empty result is passed on without asking for a copy.
    if (sum)
        SyncStorage();
    return sum;
}

void BrowserHaptics::DoVibrate(int milliseconds) {
    EM_ASM(
        {
            if (navigator.vibrate)
                navigator.vibrate($0);
        },
        milliseconds);
}

}  // namespace engine::web
