// Wallet operations over the settings store. Changes are increments the store applies to the value
// it holds, so runs sharing the store add up instead of overwriting each other's coins.
#include "game/shop/ResourceManager.h"

#include "engine/core/Log.h"
#include "engine/services/Settings.h"

#include <climits>

namespace Wrenfold::Utilities::ResourceManagers {

int ResourceManager::AddResource(const std::string& key, int amount) {
    if (amount < 0)
        return -1;
    std::optional<int> sum = engine::Settings::AddInt(key, amount, 0, INT_MAX);
    if (!sum) {
        // Wrapping would turn a huge balance negative; keep the balance as it is.
        engine::Log::Warningf("AddResource: {} + {} exceeds the largest balance; not added", key, amount);
        return -1;
    }
    return *sum;
}

bool ResourceManager::ReduceResource(const std::string& key, int amount) {
    if (amount < 0)
        return false;
    return engine::Settings::AddInt(key, -amount, 0, INT_MAX).has_value();
}

int ResourceManager::GetResource(const std::string& key) {
    return engine::Settings::GetIntInRange(key, 0, 0, INT_MAX);
}

}  // namespace Wrenfold::Utilities::ResourceManagers
