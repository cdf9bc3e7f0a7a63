// Settings store: typed values and defaults, durability across reopen and SIGKILL, recovery from
// corrupt, foreign and busy files, the data directory and the process-wide Settings access.
#include "engine/core/Log.h"
#include "engine/services/Settings.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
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
using engine::SettingsValue;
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

// Increments are taken against the stored value; a sum outside the bounds stores nothing.
TEST_P(StoreTypes, AddIntWithinBounds) {
    auto store = GetParam().make(dir / "settings.db");
    struct Case {
        const char* name;
        std::optional<SettingsValue> stored;  // nullopt: key absent
        int delta, min, max;
        std::optional<int> result;
        std::optional<int> after;  // nullopt: as stored before
    };
    const Case cases[] = {
        {"absent counts as 0", std::nullopt, 5, 0, INT_MAX, 5, 5},
        {"adds", 40, -15, 0, INT_MAX, 25, 25},
        {"to the lower bound", 3, -3, 0, INT_MAX, 0, 0},
        {"below the lower bound refused", 3, -4, 0, INT_MAX, std::nullopt, std::nullopt},
        {"to the upper bound", INT_MAX - 1, 1, 0, INT_MAX, INT_MAX, INT_MAX},
        {"past the upper bound refused", INT_MAX, 1, 0, INT_MAX, std::nullopt, std::nullopt},
        {"past INT_MIN refused with the widest bounds", INT_MIN, -1, INT_MIN, INT_MAX, std::nullopt,
         std::nullopt},
        {"a stored value below the bounds counts as the bound", -500, 10, 0, INT_MAX, 10, 10},
        {"a stored value above the bounds counts as the bound", 90, 0, 0, 50, 50, 50},
        {"another type counts as absent", SettingsValue(2.5f), 1, 0, INT_MAX, 1, 1},
    };
    for (const Case& c : cases) {
        store->DeleteKey("k");
        if (c.stored) {
            if (const int* i = std::get_if<int>(&*c.stored))
                store->SetInt("k", *i);
            else
                store->SetFloat("k", std::get<float>(*c.stored));
        }
        EXPECT_EQ(store->AddInt("k", c.delta, c.min, c.max), c.result) << c.name;
        if (c.after) {
            EXPECT_EQ(store->GetInt("k", -99), *c.after) << c.name;
        } else if (c.stored) {
            EXPECT_EQ(store->GetInt("k", -99), std::get<int>(*c.stored)) << c.name;
        }
    }
    EXPECT_EQ(store->AddInt("fresh", 0), 0);
    EXPECT_TRUE(store->HasKey("fresh"));
    EXPECT_FALSE(store->AddInt("refused", -1, 0, 10));
    EXPECT_FALSE(store->HasKey("refused"));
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

// Several processes open the same new store at once (a pipe starts them together): every one gets
// the store, none falls back to memory or moves another's fresh store aside, and every write lands.
TEST(SqliteSettingsStore, SeveralProcessesCreatingItAtOnceShareIt) {
    constexpr int kOpeners = 6;
    for (int round = 0; round < 4; ++round) {
        TempDir dir;
        const fs::path file = dir / "settings.db";
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kOpeners; ++i) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(go[1]);
                char c;
                if (read(go[0], &c, 1) != 0)  // returns 0 when the parent closes its end
                    _exit(3);
                engine::Log::SetStderrEnabled(false);
                LogCapture log;
                SqliteSettingsStore store(file);
                store.SetInt("opener" + std::to_string(i), i + 1);
                bool clean = log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) == 0;
                _exit(store.IsPersistent() && store.MovedAsidePath().empty() && clean ? 0 : 1);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]);  // all start now
        int failed = 0;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(failed, 0) << "round " << round;
        EXPECT_TRUE(CorruptCopies(dir.path()).empty());
        SqliteSettingsStore store(file);
        for (int i = 0; i < kOpeners; ++i)
            EXPECT_EQ(store.GetInt("opener" + std::to_string(i)), i + 1) << "round " << round;
    }
}

// Makes a file and its folder read-only for this process: by permissions, and where those do not bind
// (running as root) by the file system's immutable flag. Undone when it goes.
class ReadOnlyGuard {
  public:
    explicit ReadOnlyGuard(std::vector<fs::path> paths) : paths_(std::move(paths)) {
        for (const auto& p : paths_)
            fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        if (access(paths_.front().c_str(), W_OK) != 0)
            return;
        for (const auto& p : paths_)
            immutable_.push_back(SetImmutable(p, true));
    }
    ~ReadOnlyGuard() {
        for (std::size_t i = 0; i < immutable_.size(); ++i) {
            if (immutable_[i])
                SetImmutable(paths_[i], false);
        }
        for (const auto& p : paths_)
            fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
    }
    // Whether writing is really refused here.
    bool Binds() const {
        int fd = open(paths_.front().c_str(), O_WRONLY);
        if (fd >= 0)
            close(fd);
        return fd < 0;
    }

  private:
    static bool SetImmutable(const fs::path& p, bool on) {
        int fd = open(p.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
    std::vector<fs::path> paths_;
    std::vector<bool> immutable_;
};

// A store that cannot be written (a read-only file in a read-only folder) is read, with a warning
// that changes will not be kept; changes last for the session.
TEST(SqliteSettingsStore, ReadOnlyFileIsReadAndSaysChangesAreNotKept) {
    TempDir dir;
    const fs::path folder = dir / "ro";
    fs::create_directories(folder);
    const fs::path file = folder / "settings.db";
    {
        SqliteSettingsStore store(file);
        store.SetInt("LevelListIndex", 6);
        store.SetString("selectedCar", "Roadster");
    }
    {
        ReadOnlyGuard readOnly({file, folder});
        if (!readOnly.Binds())
            GTEST_SKIP() << "this file system lets the file be written whatever its flags";
        LogCapture log;
        SqliteSettingsStore store(file);
        EXPECT_TRUE(store.IsReadOnly());
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_EQ(store.GetInt("LevelListIndex"), 6);
        EXPECT_EQ(store.GetString("selectedCar"), "Roadster");
        EXPECT_TRUE(log.Contains(LogLevel::Warning,
                                 "cannot be written: its values are read, changes are kept "
                                 "for this session only"));
        store.SetInt("LevelListIndex", 7);
        EXPECT_EQ(store.GetInt("LevelListIndex"), 7);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
    EXPECT_TRUE(CorruptCopies(dir.path()).empty()) << "nothing moved aside";
    SqliteSettingsStore store(file);
    EXPECT_EQ(store.GetInt("LevelListIndex"), 6) << "the file is as it was";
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
        ASSERT_EQ(holder.Exec("PRAGMA journal_mode=DELETE"), SQLITE_OK);
        ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        LogCapture log;
        // Not even readable (a rollback journal's exclusive lock): nothing read, so nothing this session
        // sets is written over what is stored.
        SqliteSettingsStore blocked(file, std::chrono::milliseconds(100));
        EXPECT_FALSE(blocked.IsPersistent());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not be opened"));
        EXPECT_TRUE(CorruptCopies(dir.path()).empty());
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
        SqliteSettingsStore store(file, std::chrono::milliseconds(100));
        RawDb writer(file);
        ASSERT_EQ(writer.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock
        LogCapture log;
        store.SetInt("res_coin", 30);
        EXPECT_EQ(store.GetInt("res_coin"), 30);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "could not save \"res_coin\""));
        writer.Exec("ROLLBACK");
        store.SetInt("res_key", 1);
        EXPECT_TRUE(log.Contains(LogLevel::Info, "saving works again"));
    }
    SqliteSettingsStore store(file);
    EXPECT_EQ(store.GetInt("res_coin"), 30);
    EXPECT_EQ(store.GetInt("res_key"), 1);
}

// Reads one integer from the file as it stands, on a connection of its own.
std::optional<long long> FileInt(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    std::optional<long long> v;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(s) == SQLITE_ROW)
                v = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return v;
}

// Another process that takes the store's write lock and keeps it until let go, setting "res_coin" to
// `coins` inside its transaction (committed when it lets go), as another run booking coins would.
class LockHolder {
  public:
    LockHolder(const fs::path& file, int coins) {
        if (pipe(ready_) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready_[0]);
            close(release_[1]);
            RawDb db(file);
            std::string sql = "BEGIN IMMEDIATE; UPDATE settings SET value = " + std::to_string(coins) +
                              " WHERE key = 'res_coin';";
            char c = db.Exec(sql.c_str()) == SQLITE_OK ? 'y' : 'n';
            if (write(ready_[1], &c, 1) != 1)
                _exit(2);
            while (read(release_[0], &c, 1) > 0) {
            }
            _exit(db.Exec("COMMIT") == SQLITE_OK ? 0 : 1);
        }
        close(ready_[1]);
        close(release_[0]);
        char c = 0;
        held_ = read(ready_[0], &c, 1) == 1 && c == 'y';
        close(ready_[0]);
    }
    ~LockHolder() { Release(); }
    bool Held() const { return held_; }
    // True when the holder committed and ended.
    bool Release() {
        if (pid_ <= 0)
            return false;
        close(release_[1]);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    pid_t pid_ = 0;
    bool held_ = false;
};

// Another process holding the write lock for longer than the open's wait costs nothing: the store's
// values are read, the changes of the run are kept and written once a commit (or closing) gets the
// lock, increments on top of what the other process wrote meanwhile. Said once in the log.
TEST(SqliteSettingsStore, AWriteLockHeldPastTheWaitCostsNothingStored) {
    for (bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "saved when closing" : "saved by the next commit");
        TempDir dir;
        const fs::path file = dir / "settings.db";
        {
            SqliteSettingsStore store(file);
            store.SetInt("LevelListIndex", 6);
            store.SetInt("res_coin", 40);
            store.SetString("SelectedCarKeyName", "Roadster");
        }
        LockHolder holder(file, 100);  // another run books 60 coins meanwhile
        ASSERT_TRUE(holder.Held());
        LogCapture log;
        auto store = std::make_unique<SqliteSettingsStore>(file, std::chrono::milliseconds(100));
        EXPECT_TRUE(store->IsPersistent());
        EXPECT_TRUE(store->IsWaitingForWriteAccess());
        EXPECT_EQ(store->GetInt("LevelListIndex"), 6);
        EXPECT_EQ(store->GetInt("res_coin"), 40);
        EXPECT_EQ(store->GetString("SelectedCarKeyName"), "Roadster");
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "is locked by another process"));

        store->SetInt("LevelListIndex", 7);
        EXPECT_EQ(store->AddInt("res_coin", 5, 0), 45) << "the session's view until it can write";
        EXPECT_EQ(store->GetInt("LevelListIndex"), 7);
        EXPECT_EQ(FileInt(file, "LevelListIndex"), 6) << "nothing written under another's lock";
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 1) << "said once";

        ASSERT_TRUE(holder.Release());
        if (closeFirst) {
            store.reset();
        } else {
            store->SetString("GameVersion", "1.0");
            EXPECT_FALSE(store->IsWaitingForWriteAccess());
            EXPECT_TRUE(log.Contains(LogLevel::Info, "can be written now"));
            EXPECT_EQ(store->GetInt("res_coin"), 105);
        }
        EXPECT_EQ(FileInt(file, "LevelListIndex"), 7);
        EXPECT_EQ(FileInt(file, "res_coin"), 105) << "the increment lands on the other run's value";
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
}

// Runs `body` in a child process without root's privileges (as nobody when the tests run as root, as
// the current user otherwise), so that file modes bind as they do for a player; returns what it
// reports, or nothing when no unprivileged user can be had here.
std::optional<std::string> RunUnprivileged(const fs::path& dir, const std::function<std::string()>& body) {
    constexpr uid_t Nobody = 65534;
    if (geteuid() == 0 && chown(dir.c_str(), Nobody, Nobody) != 0)
        return std::nullopt;
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(2);
        engine::Log::SetStderrEnabled(false);
        std::string report = body();
        _exit(write(out[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return report;
}

// Whether a side file of the store has fewer read/write permissions than the store itself.
bool NarrowSideFile(const fs::path& file) {
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const fs::perms store = fs::status(file).permissions() & rw;
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = file.string() + suffix;
        if (fs::exists(side) && (store & ~fs::status(side).permissions()) != fs::perms::none)
            return true;
    }
    return false;
}

// A run that finds settings.db read-only (its folder writable) reads it and leaves nothing that keeps
// the next run from writing once the file is writable again; side files that an older run left with
// the read-only mode get the store's. The runs happen as an unprivileged user, for whom the modes bind:
// that is what shows the store staying writable. The mode check holds whoever runs it.
TEST(SqliteSettingsStore, AReadOnlyRunLeavesTheStoreWritableForTheNext) {
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> readOnlyRun;
        bool narrowAfterwards;  // what the read-only run itself leaves
    };
    const Case cases[] = {
        {"this store reads it",
         [](const fs::path& file) {
             SqliteSettingsStore store(file);
             return std::string(store.IsReadOnly() ? "read-only " : "writable ") +
                    std::to_string(store.GetInt("LevelListIndex")) + " ";
         },
         false},
        {"a plain read-only connection left its side files",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
             sqlite3_exec(db, "SELECT count(*) FROM settings", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return std::string("read-only 6 ");
         },
         true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir / "settings.db";
        auto report = RunUnprivileged(dir.path(), [&] {
            { SqliteSettingsStore(file).SetInt("LevelListIndex", 6); }
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            std::string r = c.readOnlyRun(file);
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
            r += NarrowSideFile(file) ? "narrow " : "- ";
            LogCapture log;
            {
                SqliteSettingsStore store(file);
                store.SetInt("LevelListIndex", 7);
                r += store.IsPersistent() ? "writable " : "not-writable ";
                r += NarrowSideFile(file) ? "narrow " : "- ";
            }
            r += std::to_string(SqliteSettingsStore(file).GetInt("LevelListIndex"));
            r += log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) ? " logged" : "";
            return r;
        });
        if (!report)
            GTEST_SKIP() << "no unprivileged user to run as";
        std::string expected =
            std::string("read-only 6 ") + (c.narrowAfterwards ? "narrow " : "- ") + "writable - 7";
        EXPECT_EQ(*report, expected) << c.name;
        EXPECT_FALSE(NarrowSideFile(file)) << c.name;
    }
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
