// The wallet over the settings store: adding and taking coins and keys, rejected changes, negative
// stored balances, and several processes changing one store at once.
#include "engine/core/Log.h"
#include "engine/services/Settings.h"
#include "game/shop/ResourceManager.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <vector>

using Wrenfold::Utilities::ResourceManagers::ResourceKeys;
using Wrenfold::Utilities::ResourceManagers::ResourceManager;

namespace {

// Checks the wallet's adding, taking and reading of balances against a settings store installed
// for the purpose. The tests on this fixture each get an empty in-memory store, set a balance
// directly through Settings, call ResourceManager and then read the store back. The last test
// stands apart from the fixture: it puts the store in a file and lets several processes change it
// at once, then compares the totals.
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
    // A result of -1 means the change was refused, and the store then stays as it was, with an
    // absent key still absent. The limit is exact: INT_MAX - 5 takes 5 more but not 6. A stored
    // -40 counts as 0, so adding 25 gives 25 and not -15.
    const Case cases[] = {
        {"zero on absent stores the balance", std::nullopt, 0, 0, 0},
        {"zero keeps the balance", 40, 0, 40, 40},
        {"adds", 40, 25, 65, 65},
        {"adds to absent", std::nullopt, 7, 7, 7},
        {"negative rejected", 40, -5, -1, 40},
        {"negative on absent stores nothing", std::nullopt, -5, -1, std::nullopt},
        {"up to the largest balance", INT_MAX - 5, 5, INT_MAX, INT_MAX},
        {"overflow rejected", INT_MAX - 5, 6, -1, INT_MAX - 5},
        {"a negative balance counts as 0", -40, 25, 25, 25},
    };
    for (const Case& c : cases) {
        // The cases share one store, so the key is removed first; otherwise a case for an absent
        // key would find the balance of the one before.
        engine::Settings::DeleteKey(ResourceKeys::Coin);
        if (c.stored) {
            engine::Settings::SetInt(ResourceKeys::Coin, *c.stored);
        }
        EXPECT_EQ(ResourceManager::AddResource(ResourceKeys::Coin, c.amount), c.result) << c.name;
        EXPECT_EQ(engine::Settings::HasKey(ResourceKeys::Coin), c.after.has_value()) << c.name;
        if (c.after) {
            // The default of -99 matches no expected balance, so a missing key cannot pass for a
            // stored 0.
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
    // A refusal writes nothing, so -3 stays -3 when 1 is asked for. Taking 0 succeeds and writes
    // the balance as it is counted, which turns both an absent key and -3 into 0.
    const Case cases[] = {
        {"no keys stored", std::nullopt, 1, false, std::nullopt},
        {"takes", 3, 1, true, 2},
        {"takes all", 3, 3, true, 0},
        {"not enough", 2, 3, false, 2},
        {"negative rejected", 2, -1, false, 2},
        {"zero on absent stores 0", std::nullopt, 0, true, 0},
        {"largest amount from nothing", 0, INT_MAX, false, 0},
        {"a negative balance holds nothing to take", -3, 1, false, -3},
        {"a negative balance taken by 0 becomes 0", -3, 0, true, 0},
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
    // The names are spelled out here, so changing the text behind ResourceKeys fails this test.
    EXPECT_EQ(engine::Settings::GetInt("res_coin"), 300);
    EXPECT_EQ(engine::Settings::GetInt("res_key"), 2);
}

// A negative stored balance (a damaged or hand-edited store) is never shown or spent as one.
TEST_F(Wallet, ANegativeStoredBalanceReadsAsZeroWithOneWarning) {
    engine::Settings::SetInt(ResourceKeys::Coin, -500);
    engine::Settings::SetInt(ResourceKeys::Key, 2);
    engine::LogCapture log;
    EXPECT_EQ(ResourceManager::GetResource(ResourceKeys::Coin), 0);
    EXPECT_EQ(ResourceManager::GetResource(ResourceKeys::Coin), 0);
    EXPECT_EQ(ResourceManager::GetResource(ResourceKeys::Key), 2);
    EXPECT_EQ(ResourceManager::GetResource("res_absent"), 0);
    // Two reads of the negative balance give one warning between them, and the normal and absent
    // balances give none.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"res_coin\""));
}

// Several runs of the game on one store (started together by a pipe) book coins and spend keys at
// once: every coin booked is in the store, and no key is spent twice.
TEST(WalletShared, SeveralProcessesAddUp) {
    // Six processes with 20 tries each make 120 tries for 25 keys, so the keys are sure to run out
    // while the processes compete.
    constexpr int kProcesses = 6, kWins = 20, kKeys = 25;
    brimtest::TempDir dir;
    const auto file = dir / "settings.db";
    engine::Settings::Install(std::make_unique<engine::SqliteSettingsStore>(file));
    ResourceManager::AddResource(ResourceKeys::Key, kKeys);
    // Closes the database before the forks, since an open SQLite connection must not be carried
    // into a child process. Each child opens its own.
    engine::Settings::Install(nullptr);

    // The pipe is a starting gate: nothing is ever written to it, and the children block in read
    // until its last write end is closed.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A child holding its own copy of the write end would keep the pipe open and wait for
            // itself forever.
            close(go[1]);
            char c;
            if (read(go[0], &c, 1) != 0)
                _exit(100);
            engine::Log::SetStderrEnabled(false);
            engine::Settings::Install(std::make_unique<engine::SqliteSettingsStore>(file));
            int keys = 0;
            for (int win = 1; win <= kWins; ++win) {
                ResourceManager::AddResource(ResourceKeys::Coin, win);
                keys += ResourceManager::ReduceResource(ResourceKeys::Key, 1);
            }
            // Removes the store by hand, because _exit runs no destructors.
            engine::Settings::Install(nullptr);
            // The exit status carries the number of keys taken. It is at most 20 and so fits in
            // the 8 bits a status has.
            _exit(keys);
        }
        children.push_back(child);
    }
    close(go[0]);
    // Closing the parent's write end, the last one, releases all children together. It must come
    // after the final fork and before waitpid, which would otherwise never return.
    close(go[1]);
    int keysTaken = 0;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= kWins);
        keysTaken += WEXITSTATUS(status);
    }
    engine::SqliteSettingsStore store(file);
    // One process books 1 + 2 + ... + 20 = 210 coins, so six book 1260. An update lost between two
    // processes would leave less.
    EXPECT_EQ(store.GetInt(ResourceKeys::Coin), kProcesses * kWins * (kWins + 1) / 2);
    EXPECT_EQ(store.GetInt(ResourceKeys::Key), 0);
    EXPECT_EQ(keysTaken, kKeys) << "each stored key spent exactly once";
}

}  // namespace
