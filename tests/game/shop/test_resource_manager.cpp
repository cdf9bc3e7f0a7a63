// The wallet over the settings store: adding and taking coins and keys, and rejected changes.
#include "engine/services/Settings.h"
#include "game/shop/ResourceManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

using Wrenfold::Utilities::ResourceManagers::ResourceKeys;
using Wrenfold::Utilities::ResourceManagers::ResourceManager;

namespace {

// Each test gets its own in-memory store, and the teardown takes it out again, so no balance
// reaches a later test.
class Wallet : public ::testing::Test {
  protected:
    void SetUp() override { engine::Settings::Install(std::make_unique<engine::MemorySettingsStore>()); }
    void TearDown() override { engine::Settings::Install(nullptr); }
};

TEST_F(Wallet, AddResource) {
    struct Case {
        const char* name;
        std::optional<int> stored;  // nullopt: key absent
        int amount;
        int result;
        std::optional<int> after;
    };
    // The result is the new balance, or -1 for a rejected change, which must leave the store as it
    // was. The last two rows sit on either side of the limit: INT_MAX - 5 plus 5 just fits, plus 6
    // does not. As signed overflow is undefined in C++, the limit has to be tested before adding.
    const Case cases[] = {
        {"zero on absent stores the balance", std::nullopt, 0, 0, 0},
        {"zero keeps the balance", 40, 0, 40, 40},
        {"adds", 40, 25, 65, 65},
        {"adds to absent", std::nullopt, 7, 7, 7},
        {"negative rejected", 40, -5, -1, 40},
        {"negative on absent stores nothing", std::nullopt, -5, -1, std::nullopt},
        {"up to the largest balance", INT_MAX - 5, 5, INT_MAX, INT_MAX},
        {"overflow rejected", INT_MAX - 5, 6, -1, INT_MAX - 5},
    };
    for (const Case& c : cases) {
        // Rows share one store, so the key goes first; otherwise a row that expects an absent key
        // would see the balance of the row before.
        engine::Settings::DeleteKey(ResourceKeys::Coin);
        if (c.stored) {
            engine::Settings::SetInt(ResourceKeys::Coin, *c.stored);
        }
        EXPECT_EQ(ResourceManager::AddResource(ResourceKeys::Coin, c.amount), c.result) << c.name;
        // Checked apart from the value, because a missing key and a stored 0 can read the same
        // through a default.
        EXPECT_EQ(engine::Settings::HasKey(ResourceKeys::Coin), c.after.has_value()) << c.name;
        if (c.after) {
            // No row expects -99, so a missing key cannot pass as a correct balance.
            EXPECT_EQ(engine::Settings::GetInt(ResourceKeys::Coin, -99), *c.after) << c.name;
        }
    }
}

TEST_F(Wallet, ReduceResource) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        int amount;
        bool result;
        std::optional<int> after;
    };
    // Taking exactly the balance is allowed (3 - 3 leaves 0), one more is not (2 - 3 keeps 2). A
    // negative amount is refused because subtracting it would add keys. Taking 0 succeeds even
    // without a key and creates it with 0, while a refused change creates nothing.
    const Case cases[] = {
        {"no keys stored", std::nullopt, 1, false, std::nullopt},
        {"takes", 3, 1, true, 2},
        {"takes all", 3, 3, true, 0},
        {"not enough", 2, 3, false, 2},
        {"negative rejected", 2, -1, false, 2},
        {"zero on absent stores 0", std::nullopt, 0, true, 0},
        {"largest amount from nothing", 0, INT_MAX, false, 0},
    };
    for (const Case& c : cases) {
        engine::Settings::DeleteKey(ResourceKeys::Key);
        if (c.stored) {
            engine::Settings::SetInt(ResourceKeys::Key, *c.stored);
        }
        EXPECT_EQ(ResourceManager::ReduceResource(ResourceKeys::Key, c.amount), c.result) << c.name;
        EXPECT_EQ(engine::Settings::HasKey(ResourceKeys::Key), c.after.has_value()) << c.name;
        if (c.after) {
            EXPECT_EQ(engine::Settings::GetInt(ResourceKeys::Key, -99), *c.after) << c.name;
        }
    }
}

// Coins and keys are separate balances, stored under the keys other code reads directly.
TEST_F(Wallet, BalancesAreIndependent) {
    ResourceManager::AddResource(ResourceKeys::Coin, 300);
    ResourceManager::AddResource(ResourceKeys::Key, 3);
    EXPECT_TRUE(ResourceManager::ReduceResource(ResourceKeys::Key, 1));
    // The literal key names are deliberate here: changing the text behind the constants would lose
    // contact with the code that reads these keys directly, and this test would fail.
    EXPECT_EQ(engine::Settings::GetInt("res_coin"), 300);
    EXPECT_EQ(engine::Settings::GetInt("res_key"), 2);
}

}  // namespace
