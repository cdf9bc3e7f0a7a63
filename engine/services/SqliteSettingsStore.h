// The settings store kept in one SQLite file (WAL, synchronous=FULL): every write is committed
// before it returns, so a killed game or a dead battery loses nothing that was stored.
// An unusable file is moved aside and replaced; if no file can be used, values live in memory.
// Another process holding the file's write lock for longer than the wait costs nothing stored: the
// values are read anyway, changes are kept and written at the first commit that gets the lock.
#pragma once

#include "engine/services/SettingsStore.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteSettingsStore : public SettingsStore {
  public:
    // How long opening (and closing, with changes left to save) waits for another process's lock.
    static constexpr std::chrono::milliseconds DefaultLockWait{5000};
    // How long a commit waits for the lock while the store is waiting for write access.
    static constexpr std::chrono::milliseconds RetryWait{20};

    // Opens or creates the store at `file`. Never throws: problems are logged (see the file comment).
    explicit SqliteSettingsStore(std::filesystem::path file,
                                 std::chrono::milliseconds lockWait = DefaultLockWait);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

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

    // False when no file could be used and this session's values are kept in memory only.
    bool IsPersistent() const { return db_ != nullptr && !readOnly_; }
    // The file could only be read: its values are there, changes last for this session only.
    bool IsReadOnly() const { return readOnly_; }
    // Another process held the write lock when the store was opened: the values were read, and
    // changes are saved once a commit gets the lock (each write tries, briefly).
    bool IsWaitingForWriteAccess() const { return db_ != nullptr && !readOnly_ && !writable_; }
    const std::filesystem::path& Path() const { return path_; }
    // Where an unusable file found at opening was moved to; empty when none was.
    const std::filesystem::path& MovedAsidePath() const { return movedAside_; }

    // Marks the files this store writes: the table's owner id in the SQLite header.
    static constexpr int ApplicationId = 0x42726D53;
    static constexpr int SchemaVersion = 1;

  private:
    using Deadline = std::chrono::steady_clock::time_point;
    struct Statements;
    struct Increment;
    // Busy: another process holds a lock past the deadline. ReadOnly: the file cannot be written.
    enum class OpenOutcome { Ok, Busy, ReadOnly, Unusable, Failed };
    // A change of this session not yet committed: a value to write (the cached one, or its absence),
    // or an amount to add to whatever the file holds by then.
    struct Pending {
        bool increment = false;
        long long amount = 0;
        int min = 0, max = 0;
    };

    // Opening in phases. SetUp takes the write lock, inspects the file before changing it (fresh, or
    // ours and sound) and creates the schema in a fresh one, so a second process opening the same
    // new file at the same time waits and then finds the store made; then switches to the write-ahead
    // log, prepares the statements and loads the values. Every step that meets another process's lock
    // waits for it or retries until the deadline. If the lock stays taken, ReadUnlocked reads the
    // values without it and SetUp is tried again at each commit. A file that cannot be written is
    // read only.
    OpenOutcome Open(Deadline deadline, std::string& reason);
    OpenOutcome SetUp(Deadline deadline, std::string& reason);
    OpenOutcome ReadUnlocked(Deadline deadline, std::string& reason);
    OpenOutcome OpenReadOnly(std::string& reason);
    OpenOutcome Inspect(bool& fresh, std::string& reason) const;
    OpenOutcome Configure(Deadline deadline, std::string& reason);
    OpenOutcome CreateSchema(std::string& reason);
    OpenOutcome Prepare(std::string& reason);
    // Loads the file's values; keys this session changed keep the session's values.
    OpenOutcome Load(Deadline deadline, std::string& reason);
    OpenOutcome LoadInto(SettingsValues& into, std::string& reason) const;
    // The outcome of a failed SQLite call in `step`, with the step and SQLite's message as reason.
    OpenOutcome Failure(int code, std::string_view step, std::string& reason) const;
    int QueryInt(const char* sql, long long& out) const;
    int Exec(const char* sql, std::string& reason) const;  // reason set on failure
    // Side files of the write-ahead log left with fewer permissions than the store (by a run that
    // could only read it) would make every later run read-only: give them the store's.
    void WidenSideFiles() const;
    void Close();
    // While waiting for write access: tries SetUp once more, for at most `wait`.
    bool GainWriteAccess(std::chrono::milliseconds wait);
    // Updates the cached value (nullopt deletes it), then commits it and any earlier unsaved changes.
    void Write(std::string_view key, std::optional<SettingsValue> value);
    // Commits every pending change (and `increment`, checked against the file's value) in one
    // transaction; the cache takes the committed values. False, changing nothing, when it cannot.
    bool Flush(Deadline deadline, std::string& reason, Increment* increment = nullptr);
    // Logs the outcome of a commit of `key`, once per failing stretch.
    void Committed(bool ok, std::string_view key, const std::string& reason);
    std::chrono::milliseconds WaitForWrite() const { return writeFailing_ ? RetryWait : lockWait_; }

    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    std::chrono::milliseconds lockWait_;
    std::mutex mutex_;
    SettingsValues values_;
    // Changes kept in memory whose commit has not happened yet; written with the next commit.
    std::map<std::string, Pending, std::less<>> unsaved_;
    bool writeFailing_ = false;
    bool readOnly_ = false;
    bool writable_ = false;  // SetUp has succeeded on this connection
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
};

}  // namespace engine
