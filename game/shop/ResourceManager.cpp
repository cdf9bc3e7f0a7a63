// Wallet operations over the settings store.
#include "game/shop/ResourceManager.h"

#include "engine/core/Log.h"
#include "engine/services/Settings.h"

#include <climits>
#include <cstdint>

namespace Wrenfold::Utilities::ResourceManagers {

int ResourceManager::AddResource(const std::string& key, int amount) {
    if (amount < 0)
        return -1;
    std::int64_t sum = static_cast<std::int64_t>(engine::Settings::GetInt(key, 0)) + amount;
    if (sum > INT_MAX) {
        // Wrapping would turn a huge balance negative; keep the balance as it is.
        engine::Log::Warningf("AddResource: {} + {} exceeds the largest balance; not added", key, amount);
        return -1;
    }
    engine::Settings::SetInt(key, static_cast<int>(sum));
    return static_cast<int>(sum);
}

bool ResourceManager::ReduceResource(const std::string& key, int amount) {
    if (amount < 0)
        return false;
    std::int64_t rest = static_cast<std::int64_t>(engine::Settings::GetInt(key, 0)) - amount;
    if (rest < 0)
        return false;
    engine::Settings::SetInt(key, static_cast<int>(rest));
    return true;
}

int ResourceManager::GetResource(const std::string& key) {
    return engine::Settings::GetInt(key, 0);
}

}  // namespace Wrenfold::Utilities::ResourceManagers
