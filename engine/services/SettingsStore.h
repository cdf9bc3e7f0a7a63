// The persistent key-value store of integers, floats and strings the game keeps its progress in,
// and the in-memory store tests use. Keys are typed: reading a key with another type gives the default.
#pragma once

#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One stored value; the variant index is the stored type (0 int, 1 float, 2 string).
using SettingsValue = std::variant<int, float, std::string>;
using SettingsEntries = std::map<std::string, SettingsValue, std::less<>>;

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    virtual int GetInt(std::string_view key, int def = 0) = 0;
    virtual float GetFloat(std::string_view key, float def = 0) = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = "") = 0;
    // Writes replace the key whatever type it had. A persistent store has committed the write
    // durably when the call returns (or logged why it could not).
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Every key and its value as the store holds them now (a recorded run keeps them).
    virtual SettingsEntries Entries() = 0;
    // Adds `delta` to the stored integer (0 when absent or of another type) as one step against the
    // value in the store, so that processes sharing the store add up rather than overwrite each other.
    // A stored value outside [min, max] counts as the nearest bound. When the sum falls outside
    // [min, max], nothing is stored and the result is empty; otherwise it is the new value.
    virtual std::optional<int> AddInt(std::string_view key, int delta, int min = INT_MIN,
                                      int max = INT_MAX) = 0;
};

// The sum AddInt stores for a stored value `base`: empty when it falls outside [min, max].
std::optional<int> BoundedSum(std::optional<int> base, long long delta, int min, int max);

// The typed map both stores keep in memory. Not thread-safe by itself.
class SettingsValues {
  public:
    SettingsValues();
    SettingsValues(SettingsValues&&) = default;
    SettingsValues& operator=(SettingsValues&&) = default;

    template <class T>
    std::optional<T> Get(std::string_view key) const {
        auto it = values_.find(key);
        if (it == values_.end())
            return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second))
            return *v;
        return std::nullopt;
    }
    // A key already there takes the value in place (no key string is made for it); a new one takes an
    // entry made beforehand, so that a number stored for the first time in play allocates nothing.
    void Set(std::string_view key, SettingsValue value) {
        if (auto it = values_.find(key); it != values_.end())
            it->second = std::move(value);
        else
            Insert(key, std::move(value));
    }
    bool Has(std::string_view key) const { return values_.find(key) != values_.end(); }
    // Returns whether the key was there.
    bool Erase(std::string_view key);
    const SettingsEntries& All() const { return values_; }

  private:
    void Insert(std::string_view key, SettingsValue value);

    SettingsEntries values_;
    // Entries made beforehand, their key strings with room for a key of kSpareKeyRoom characters.
    std::vector<SettingsEntries::node_type> spare_;
};

// Keeps values for the life of the object only. Thread-safe.
class MemorySettingsStore : public SettingsStore {
  public:
    int GetInt(std::string_view key, int def = 0) override;
    float GetFloat(std::string_view key, float def = 0) override;
    std::string GetString(std::string_view key, std::string_view def = "") override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    std::optional<int> AddInt(std::string_view key, int delta, int min = INT_MIN, int max = INT_MAX) override;
    SettingsEntries Entries() override;

  private:
    std::mutex mutex_;
    SettingsValues values_;
};

}  // namespace engine
