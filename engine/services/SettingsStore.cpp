// The typed value map and the in-memory settings store.
#include "engine/services/SettingsStore.h"

#include <algorithm>

namespace engine {

// Keeps typed settings in a sorted map, behind a store that takes its mutex in each call.
// SettingsValues holds a stock of ready-made map nodes: the constructor fills it, Insert draws on
// it for new keys and Erase returns nodes to it. BoundedSum does the arithmetic for AddInt.
std::optional<int> BoundedSum(std::optional<int> base, long long delta, int min, int max) {
    // Only the start is clamped, not the sum: with 150 stored and a range of 0..100, adding -30
    // gives 100 - 30 = 70, while adding 5 gives 105 and so no result. The long long sum cannot
    // overflow for int deltas. min must not exceed max, as std::clamp requires.
    long long from = std::clamp<long long>(base.value_or(0), min, max);
    long long sum = from + delta;
    if (sum < min || sum > max)
        return std::nullopt;
    return static_cast<int>(sum);
}

namespace {
constexpr std::size_t kSpareEntries = 16;
constexpr std::size_t kSpareKeyRoom = 47;
}  // namespace

SettingsValues::SettingsValues() {
    // This capacity is also the limit up to which Erase keeps nodes.
    spare_.reserve(kSpareEntries);
    SettingsEntries making;
    for (std::size_t i = 0; i < kSpareEntries; ++i) {
        // A map node can only be had by extracting it from a map. That leaves the map empty again,
        // so the same empty key works each time.
        SettingsEntries::node_type node = making.extract(making.emplace(std::string(), 0).first);
        node.key().reserve(kSpareKeyRoom);
        spare_.push_back(std::move(node));
    }
}

// The key must be absent, as Set has checked: inserting a node or pair under an existing key would
// leave the old value.
void SettingsValues::Insert(std::string_view key, SettingsValue value) {
    // Asks the very node about to be used, because nodes returned by Erase may have key strings of
    // other capacities.
    if (spare_.empty() || key.size() > spare_.back().key().capacity()) {
        values_.emplace(std::string(key), std::move(value));
        return;
    }
    SettingsEntries::node_type node = std::move(spare_.back());
    spare_.pop_back();
    // A key may be changed only while its node is outside the map.
    node.key().assign(key);
    node.mapped() = std::move(value);
    values_.insert(std::move(node));
}

bool SettingsValues::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    SettingsEntries::node_type node = values_.extract(it);
    // Below capacity, push_back does not reallocate; a node beyond it is freed.
    if (spare_.size() < spare_.capacity())
        spare_.push_back(std::move(node));  // kept for the next new key
    return true;
}

int MemorySettingsStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mutex_);
    // Empty for a missing key and for one of another type, so a key written by SetFloat gives def
    // here.
    return values_.Get<int>(key).value_or(def);
}

float MemorySettingsStore::GetFloat(std::string_view key, float def) {
    std::lock_guard lock(mutex_);
    return values_.Get<float>(key).value_or(def);
}

std::string MemorySettingsStore::GetString(std::string_view key, std::string_view def) {
    std::lock_guard lock(mutex_);
    if (auto v = values_.Get<std::string>(key))
        return *v;
    return std::string(def);
}

void MemorySettingsStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(mutex_);
    values_.Set(key, value);
}

void MemorySettingsStore::SetFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    values_.Set(key, value);
}

void MemorySettingsStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    values_.Set(key, std::string(value));
}

bool MemorySettingsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    return values_.Has(key);
}

void MemorySettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.Erase(key);
}

SettingsEntries MemorySettingsStore::Entries() {
    std::lock_guard lock(mutex_);
    // The copy is made before the lock is released.
    return values_.All();
}

std::optional<int> MemorySettingsStore::AddInt(std::string_view key, int delta, int min, int max) {
    // One lock spans read and write, so two threads adding 1 to a stored 5 leave 7, not 6.
    std::lock_guard lock(mutex_);
    std::optional<int> sum = BoundedSum(values_.Get<int>(key), delta, min, max);
    if (sum)
        values_.Set(key, *sum);
    return sum;
}

}  // namespace engine
