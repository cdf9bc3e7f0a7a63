// Settings store: typed values and defaults, durability across reopen and SIGKILL, recovery from
// corrupt, foreign and busy files, the data directory and the process-wide Settings access.
#include "engine/core/Log.h"
#include "engine/services/Settings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>

using brimtest::TempDir;
using engine::LogCapture;
using engine::LogLevel;
using engine::MemorySettingsStore;
using engine::SettingsStore;
using engine::SqliteSettingsStore;
namespace fs = std::filesystem;

namespace {

// Puts the memory and SQLite stores through one shared set of type checks, then gives the SQLite
// store conditions that only a file can have: reopening, a killed writer, unusable contents, locks
// and an unwritable path. The usual pattern is an inner scope that prepares the file and closes
// it, then a fresh store that shows what really reached the disk. Where messages are checked,
// LogCapture is created before the action that logs them. The environment, data directory and
// installed store are process-wide, so EnvGuard and Settings::Install(nullptr) put them back.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content byte for byte. The stream closes on return, so the file is complete
// before a store opens it.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a raw connection to `file` (for building foreign files and holding locks).
class RawDb {
  public:
    explicit RawDb(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    // Closing also rolls back a transaction still open on this connection.
    ~RawDb() { sqlite3_close(db_); }
    // Returns the SQLite result code. No busy timeout is set, so a statement that meets another
    // connection's lock fails at once instead of waiting.
    int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_ = nullptr;
};

std::vector<fs::path> CorruptCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        // Only the prefix is matched; the test compares the full path with MovedAsidePath().
        // Directory order is unspecified, so callers rely on the count before using the first
        // entry.
        if (e.path().filename().string().starts_with("settings.db.corrupt-"))
            found.push_back(e.path());
    }
    return found;
}

// Both stores must behave the same for the typed interface.
struct StoreFactory {
    // Becomes the suffix of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    std::function<std::unique_ptr<SettingsStore>(const fs::path&)> make;
};

class StoreTypes : public ::testing::TestWithParam<StoreFactory> {
  protected:
    // The fixture is built anew for each test, so each store starts with an empty folder.
    TempDir dir;
};

TEST_P(StoreTypes, DefaultsTypesAndMismatches) {
    auto store = GetParam().make(dir / "settings.db");
    // Without a default from the caller, a missing integer reads as 0.
    EXPECT_EQ(store->GetInt("a"), 0);
    EXPECT_EQ(store->GetInt("a", 7), 7);
    EXPECT_EQ(store->GetFloat("a", 1.5f), 1.5f);
    EXPECT_EQ(store->GetString("a", "none"), "none");
    EXPECT_FALSE(store->HasKey("a"));

    store->SetInt("i", 42);
    store->SetFloat("f", 2.25f);
    store->SetString("s", "hello");
    EXPECT_EQ(store->GetInt("i"), 42);
    EXPECT_EQ(store->GetFloat("f"), 2.25f);
    EXPECT_EQ(store->GetString("s"), "hello");
    EXPECT_TRUE(store->HasKey("i") && store->HasKey("f") && store->HasKey("s"));

    // A key read with another type gives the caller's default, never a conversion.
    EXPECT_EQ(store->GetFloat("i", -1.f), -1.f);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetInt("s", -1), -1);
    EXPECT_EQ(store->GetFloat("s", -1.f), -1.f);

    // A write replaces the key whatever type it had.
    store->SetString("i", "now a string");
    EXPECT_EQ(store->GetInt("i", -1), -1);
    EXPECT_EQ(store->GetString("i"), "now a string");

    store->DeleteKey("f");
    EXPECT_FALSE(store->HasKey("f"));
    EXPECT_EQ(store->GetFloat("f", 9.f), 9.f);
    // Deleting a key that does not exist must do nothing.
    store->DeleteKey("never-there");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreTypes,
    ::testing::Values(
        StoreFactory{"Memory", [](const fs::path&) { return std::make_unique<MemorySettingsStore>(); }},
        StoreFactory{"Sqlite", [](const fs::path& p) { return std::make_unique<SqliteSettingsStore>(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, ReopenKeepsExactValues) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    // Values that a trip through text or a rounded real could alter: a negative zero, the smallest
    // denormal, the extremes and the infinities. NaN is a special case, since SQLite stores a
    // bound NaN as NULL.
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       1.0f / 3.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    using namespace std::string_literals;
    // The s suffix keeps the full length; built from a plain C string, the value would end at the
    // embedded nul.
    const std::string awkward = "nul\0inside, \xC3\xA9t\xC3\xA9 and 'quotes'"s;
    {
        SqliteSettingsStore store(file);
        ASSERT_TRUE(store.IsPersistent());
        for (size_t i = 0; i < floats.size(); ++i)
            store.SetFloat("f" + std::to_string(i), floats[i]);
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        store.SetString("awkward", awkward);
        store.SetString("empty", "");
        store.SetInt("deleted", 5);
        store.DeleteKey("deleted");
        store.SetInt("retyped", 1);
        store.SetFloat("retyped", 1.5f);
    }
    SqliteSettingsStore store(file);
    for (size_t i = 0; i < floats.size(); ++i) {
        // The default is not in the list, so a lost or retyped key cannot pass for a stored value.
        float got = store.GetFloat("f" + std::to_string(i), 12345.f);
        // NaN compares unequal even to itself, so only its being NaN is checked, not its bits.
        if (std::isnan(floats[i])) {
            EXPECT_TRUE(std::isnan(got)) << i;
        } else {
            // Bits are compared because -0.0f == 0.0f holds, which would hide a lost sign.
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(floats[i])) << i;
        }
    }
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    EXPECT_EQ(store.GetString("awkward"), awkward);
    EXPECT_TRUE(store.HasKey("empty"));
    // An empty string is a stored value, not an absent key, so the default "x" must not come back.
    EXPECT_EQ(store.GetString("empty", "x"), "");
    EXPECT_FALSE(store.HasKey("deleted"));
    // The later SetFloat replaced the integer, and the file must keep only the new type.
    EXPECT_EQ(store.GetInt("retyped", -1), -1);
    EXPECT_EQ(store.GetFloat("retyped"), 1.5f);
}

// A child writes an increasing counter and reports each value once SetInt has returned; it is
// killed mid-loop. Every reported value must have reached the file.
TEST(SqliteSettingsStore, SurvivesSigkillMidWrite) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    for (int round = 0; round < 3; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If the child kept its own read end, its writes would fill the pipe and block, rather
            // than fail, should the parent die.
            close(fds[0]);
            engine::Log::SetStderrEnabled(false);
            SqliteSettingsStore store(file);
            // Continues from the value an earlier round left in the file: a stored 47 makes the
            // next write 48. With no file yet, GetInt gives 0 and counting starts at 1.
            for (int i = store.GetInt("counter") + 1;; ++i) {
                store.SetInt("counter", i);
                // Such a small pipe write is atomic, so a kill cannot leave half a number for the
                // parent. _exit skips the exit handlers inherited from the test process, and ends
                // the child without a signal, which the parent detects.
                if (write(fds[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            }
        }
        // The parent must give up its copy of the write end, or the reads after the kill would
        // never see end of file and the test would hang.
        close(fds[1]);
        // The three rounds wait for 40, 65 and 90 reports before the kill.
        int value = 0, last = 0, reports = 0;
        // Let it commit a number of writes (more each round so kills land at varied points).
        while (reports < 40 + 25 * round && read(fds[0], &value, sizeof value) == sizeof value) {
            last = value;
            ++reports;
        }
        kill(child, SIGKILL);
        // The child may have run ahead of the parent, say to 57 when 40 was last read. Reading on
        // to end of file makes last the final reported value; without it the upper bound below
        // would fail.
        while (read(fds[0], &value, sizeof value) == sizeof value)
            last = value;
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";
        ASSERT_GT(reports, 0);

        LogCapture log;
        SqliteSettingsStore store(file);
        EXPECT_TRUE(store.IsPersistent());
        // Opening after a kill is ordinary recovery: the file must not be taken for a damaged one
        // and moved aside.
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
        int stored = store.GetInt("counter");
        // With last at 57, both 57 and 58 are right: 58 was committed, but the kill came before
        // its report.
        EXPECT_GE(stored, last);
        EXPECT_LE(stored, last + 1);  // at most the write in flight when killed
    }
}

// Unusable files are moved aside intact (progress can be recovered by hand) and replaced.
struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

class UnusableFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnusableFile, IsMovedAsideAndReplaced) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    GetParam().make(file);
    // Taken before a store touches the file, to prove later that the moved copy is unchanged.
    const std::string before = ReadFile(file);

    LogCapture log;
    {
        SqliteSettingsStore store(file);
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "moved it to"))
            << (log.Lines().empty() ? "" : log.Lines()[0].text);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        auto copies = CorruptCopies(dir.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0], store.MovedAsidePath());
        EXPECT_EQ(ReadFile(copies[0]), before);
        // The replacement starts empty; nothing is carried over from the bad file.
        EXPECT_FALSE(store.HasKey("res_coin"));
        store.SetInt("res_coin", 12);
    }
    log.Clear();
    SqliteSettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("res_coin"), 12);
    // The replacement is a valid store, so a second opening moves nothing and the count of copies
    // stays at one.
    EXPECT_TRUE(reopened.MovedAsidePath().empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(CorruptCopies(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFile,
    ::testing::Values(
        BadFile{"Garbage",
                [](const fs::path& p) {
                    // The same junk on every run: the multiplier is odd, so the low byte passes
                    // through all 256 values before it repeats. It begins with 0 and 239, which is
                    // not an SQLite header.
                    std::string junk;
                    for (int i = 0; i < 3000; ++i)
                        junk += static_cast<char>((i * 7919) & 0xff);
                    WriteFile(p, junk);
                }},
        BadFile{
            "ForeignSqlite",
            [](const fs::path& p) {
                // A healthy database with someone else's table, so it has to be refused for what
                // it holds, not for being unreadable. The connection closes when the lambda
                // returns.
                RawDb db(p);
                db.Exec(
                    "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
            }},
        BadFile{"DamagedPage",
                [](const fs::path& p) {
                    {
                        // 300 values of 200 bytes are 60,000 bytes, enough for many pages. The
                        // inner scope closes the store before the overwrite, so it cannot write
                        // over the damage.
                        SqliteSettingsStore store(p);
                        for (int i = 0; i < 300; ++i)
                            store.SetString("key" + std::to_string(i), std::string(200, 'v'));
                    }
                    // Overwrite the second page (the table's pages follow the header page).
                    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
                    // With 4096-byte pages this is where page two starts. The header page stays
                    // intact, so the file still looks like a database at first sight.
                    f.seekp(4096);
                    f << std::string(4096, '\xAB');
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, UnwritableLocationFallsBackToMemory) {
    TempDir dir;
    WriteFile(dir / "not-a-dir", "x");
    LogCapture log;
    SqliteSettingsStore store(dir / "not-a-dir" / "settings.db");
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "kept in memory only"));
    // The store remains usable without its file, but the values last only as long as the object.
    store.SetInt("res_key", 2);
    EXPECT_EQ(store.GetInt("res_key"), 2);
}

// A store another process holds locked is not damaged: it must not be moved aside.
TEST(SqliteSettingsStore, LockedFileIsLeftInPlace) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    {
        SqliteSettingsStore store(file);
        store.SetInt("LevelListIndex", 4);
    }
    {
        RawDb holder(file);
        // In WAL mode an exclusive transaction still lets readers in. With a rollback journal it
        // shuts out reads as well, so the store below cannot even look at the file.
        ASSERT_EQ(holder.Exec("PRAGMA journal_mode=DELETE"), SQLITE_OK);
        ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        LogCapture log;
        SqliteSettingsStore blocked(file);
        // The locked-out store falls back to memory, and the file keeps its own values.
        EXPECT_FALSE(blocked.IsPersistent());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not be opened"));
        EXPECT_TRUE(CorruptCopies(dir.path()).empty());
        // Releases the lock, so the next store can open the same file and find the 4 written at
        // the start.
        holder.Exec("ROLLBACK");
    }
    SqliteSettingsStore store(file);
    EXPECT_EQ(store.GetInt("LevelListIndex"), 4);
}

// A write that cannot be committed stays readable and is saved with the next write that can.
TEST(SqliteSettingsStore, FailedWriteIsRetried) {
    TempDir dir;
    const fs::path file = dir / "settings.db";
    {
        SqliteSettingsStore store(file);
        RawDb writer(file);
        ASSERT_EQ(writer.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock
        LogCapture log;
        store.SetInt("res_coin", 30);
        // The value is readable although the file does not have it yet.
        EXPECT_EQ(store.GetInt("res_coin"), 30);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not save \"res_coin\""));
        writer.Exec("ROLLBACK");
        // Writing another key also saves the pending res_coin.
        store.SetInt("res_key", 1);
        EXPECT_TRUE(log.Contains(LogLevel::Info, "saving works again"));
    }
    SqliteSettingsStore store(file);
    // res_coin was set only while the lock was held, so finding 30 here shows that the later write
    // brought it along.
    EXPECT_EQ(store.GetInt("res_coin"), 30);
    EXPECT_EQ(store.GetInt("res_key"), 1);
}

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
  public:
    // Passing nullopt removes the variable, which is not the same as setting it to an empty
    // string.
    void Set(const char* name, std::optional<std::string> value) {
        // Only the first call for a name saves the old value, so setting it twice still restores
        // what was there before the guard.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvGuard() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // Also clears the directory override, which is process-wide like the environment; an empty
        // path means no override.
        engine::SetDataDirectory({});
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DataDirectory, ResolutionOrderAndCreation) {
    // Set here because the name is process-wide and another test leaves a different one. It is
    // appended below the XDG and home folders, but not to the override or BRIMSTACK_DATA_DIR.
    engine::SetApplicationName("brimstack");
    TempDir dir;
    const std::string root = dir.path().string();
    struct Case {
        const char* name;
        std::optional<std::string> override, brim, xdg, home;
        fs::path expected;
    };
    // The rows take away the strongest source one after another so that the next one decides. A
    // relative XDG path counts as none and falls through to HOME.
    const Case cases[] = {
        {"override wins", root + "/opt", root + "/env", root + "/xdg", root + "/home", dir / "opt"},
        {"environment", std::nullopt, root + "/env", root + "/xdg", root + "/home", dir / "env"},
        {"xdg", std::nullopt, std::nullopt, root + "/xdg", root + "/home", dir / "xdg/brimstack"},
        {"relative xdg ignored", std::nullopt, std::nullopt, "relative", root + "/home",
         dir / "home/.local/share/brimstack"},
        {"home", std::nullopt, std::nullopt, std::nullopt, root + "/home",
         dir / "home/.local/share/brimstack"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the environment and the override are restored after each
        // case.
        EnvGuard env;
        env.Set("BRIMSTACK_DATA_DIR", c.brim);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        engine::SetDataDirectory(c.override ? fs::path(*c.override) : fs::path());
        EXPECT_EQ(engine::DataDirectory(), c.expected) << c.name;
        // DataDirectory creates the folder along with its missing parents; the test itself makes
        // none of them.
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
    }
}

// The application's name becomes a folder: anything that could leave the data folder is refused.
TEST(DataDirectory, ApplicationNameIsAPlainFolderName) {
    for (const char* bad : {"", ".hidden", "a/b", "../up", "x y"})
        EXPECT_THROW(engine::SetApplicationName(bad), std::invalid_argument) << '"' << bad << '"';
    // Hyphens, underscores, digits and a dot that is not the first character are allowed.
    EXPECT_NO_THROW(engine::SetApplicationName("brim-stack_2.0"));
}

TEST(Settings, DefaultsToMemoryAndForwardsToInstalledStore) {
    // Installing null brings back a memory store, whatever an earlier test left behind.
    engine::Settings::Install(nullptr);
    EXPECT_NE(dynamic_cast<MemorySettingsStore*>(&engine::Settings::Store()), nullptr);
    engine::Settings::SetInt("controllerType", 2);
    EXPECT_EQ(engine::Settings::GetInt("controllerType", 1), 2);

    TempDir dir;
    engine::Settings::Install(std::make_unique<SqliteSettingsStore>(dir / "settings.db"));
    // The 2 set above stayed in the memory store; installing another store copies nothing, so the
    // default 1 comes back.
    EXPECT_EQ(engine::Settings::GetInt("controllerType", 1), 1);
    engine::Settings::SetString("GameVersion", "0.1.0");
    engine::Settings::SetFloat("carMass", 1200.5f);
    engine::Settings::Install(nullptr);  // closes the file
    EXPECT_FALSE(engine::Settings::HasKey("GameVersion"));

    SqliteSettingsStore reopened(dir / "settings.db");
    EXPECT_EQ(reopened.GetString("GameVersion"), "0.1.0");
    // 1200.5 is exact in binary, so plain equality is enough.
    EXPECT_EQ(reopened.GetFloat("carMass"), 1200.5f);
}

}  // namespace
