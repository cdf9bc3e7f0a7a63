// The wallet: the player's coins and chest keys, kept in the settings store under the keys below.
// Every read and change of a balance goes through ResourceManager; nothing else touches these keys.
// A balance is never below 0: a negative stored value reads (and is added to) as 0.
#pragma once

#include <string>

namespace Wrenfold::Utilities::ResourceManagers {

class ResourceKeys {
  public:
    ResourceKeys() = delete;

    static inline const std::string Coin = "res_coin";
    static inline const std::string Key = "res_key";
};

class ResourceManager {
  public:
    ResourceManager() = delete;

    // Adds `amount` to the stored balance (0 when absent), stores it and returns the new balance.
    // A negative amount, or one that would overflow the balance, returns -1 and stores nothing.
    static int AddResource(const std::string& key, int amount);
    // Takes `amount` from the stored balance (0 when absent). Returns false, storing nothing, for a
    // negative amount or when the balance would go below 0.
    static bool ReduceResource(const std::string& key, int amount);
    // The stored balance (0 when absent); a negative one reads as 0, with one warning naming the key.
    static int GetResource(const std::string& key);
};

}  // namespace Wrenfold::Utilities::ResourceManagers
