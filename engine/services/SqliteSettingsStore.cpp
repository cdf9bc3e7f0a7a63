// SQLite settings store: opening and validating the file, moving unusable files aside, and
// committing each write. Values are cached in memory, so reads never touch the disk and a failed
// write leaves the session consistent (the change is retried with the next write). No thread of its
// own: waiting for another process's lock happens inside the calls, bounded by a deadline.
#include "engine/services/SqliteSettingsStore.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <vector>

namespace engine {
namespace {

// Keeps settings in values_ and mirrors changes to one SQLite table. The constructor runs Open,
// which inspects the file, creates the schema if it is fresh, configures the connection, prepares
// statements and loads the rows, in that order; an OpenOutcome then decides between using the
// file, moving it aside and trying once more, or running from memory. Setters and DeleteKey meet
// in Write, which changes values_, notes the key in unsaved_ and calls Flush to commit all noted
// keys in one transaction. mutex_ guards these members and the connection once construction is
// over.
enum ValueType { TypeInt = 0, TypeFloat = 1, TypeString = 2 };

// SQLite turns a NaN into NULL; store it as this text so a NaN float reads back as NaN.
constexpr const char* NanText = "nan";

// SQLite's extended codes keep the primary code in the low byte, so the mask makes both forms
// compare alike: 267 (11 + 256) becomes 11, which is SQLITE_CORRUPT. A busy or I/O error gives
// false, and so the file is not moved aside for a passing trouble.
bool IsDatabaseDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Local time with a resolution of one second; the text has 15 characters, well within the buffer.
// Two calls in the same second return the same text, which is why the constructor still has to
// look for a free name.
std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
    return buffer;
}

using Clock = std::chrono::steady_clock;

bool IsBusy(int rc) {
    return (rc & 0xff) == SQLITE_BUSY;
}

bool IsReadOnlyCode(int rc) {
    return (rc & 0xff) == SQLITE_READONLY;
}

// Runs `attempt` until `busy(result)` is false or the deadline has passed, trying again every
// millisecond or two. SQLite's own busy handler is not used: some locks it refuses at once without
// calling it (a connection that has begun reading and then needs to write is turned down to avoid a
// deadlock, which is how switching a file to the write-ahead log goes while another connection holds
// the write lock), and its pauses grow to 100 ms, so that processes that commit again and again would
// keep the lock from a waiting one indefinitely.
template <class Attempt, class Busy>
auto Retry(sqlite3* db, Clock::time_point deadline, Attempt&& attempt, Busy&& busy) {
    sqlite3_busy_timeout(db, 0);
    for (int tries = 0;; ++tries) {
        auto result = attempt();
        if (!busy(result) || Clock::now() >= deadline)
            return result;
        sqlite3_sleep(tries < 20 ? 1 : 2);
    }
}

// Appends to the whole file name instead of replacing its extension, because SQLite names its
// companion files that way: "a.db" has "a.db-wal" and "a.db-shm".
std::filesystem::path Sidecar(const std::filesystem::path& file, const char* suffix) {
    return std::filesystem::path(file.string() + suffix);
}

}  // namespace

struct SqliteSettingsStore::Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {upsert, erase, select, begin, commit, rollback})
            sqlite3_finalize(s);
    }
};

// An AddInt made while the store can commit: taken against the file's value inside the transaction.
struct SqliteSettingsStore::Increment {
    std::string_view key;
    int delta, min, max;
    std::optional<int> result;  // empty: the sum fell outside [min, max], nothing stored
};

namespace {

// The value a pending increment gives a stored value. The caller was told it succeeded, so a sum
// that no longer fits (another process changed the value meanwhile) is held at the bound.
int ApplyIncrement(std::optional<int> base, long long amount, int min, int max) {
    long long from = std::clamp<long long>(base.value_or(0), min, max);
    return static_cast<int>(std::clamp<long long>(from + amount, min, max));
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(std::filesystem::path file, std::chrono::milliseconds lockWait)
    : path_(std::move(file)), lockWait_(lockWait) {
    std::error_code ec;
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path(), ec);
    WidenSideFiles();

    std::string reason;
    OpenOutcome outcome = Open(Clock::now() + lockWait_, reason);
    if (outcome == OpenOutcome::Unusable) {
        Close();
        // Keep the old file (it may hold progress worth recovering by hand) under a dated name.
        std::filesystem::path aside = path_.string() + ".corrupt-" + Timestamp();
        for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
            aside = path_.string() + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
        }
        std::filesystem::rename(path_, aside, ec);
        if (ec) {
            Log::Errorf(
                "settings store {} is unusable ({}) and could not be moved aside ({}); progress "
                "is kept in memory only this session",
                path_.string(), reason, ec.message());
            return;
        }
        movedAside_ = aside;
        // A write-ahead log belongs to the file it was written for: it goes with it.
        if (std::filesystem::exists(Sidecar(path_, "-wal"), ec)) {
            std::filesystem::rename(Sidecar(path_, "-wal"), Sidecar(aside, "-wal"), ec);
        }
        std::filesystem::remove(Sidecar(path_, "-shm"), ec);
        Log::Warningf("settings store {} is unusable ({}); moved it to {} and started a fresh store",
                      path_.string(), reason, aside.string());
        outcome = Open(Clock::now() + lockWait_, reason);
        if (outcome != OpenOutcome::Ok)
            Close();
    }
    if (outcome == OpenOutcome::Failed) {
        Close();
        Log::Errorf(
            "settings store {} could not be opened ({}); progress is kept in memory only this session",
            path_.string(), reason);
    } else if (outcome == OpenOutcome::Unusable) {
        Log::Errorf(
            "fresh settings store {} is unusable too ({}); progress is kept in memory only this session",
            path_.string(), reason);
    } else if (IsWaitingForWriteAccess()) {
        Log::Warningf(
            "settings store {} is locked by another process ({}): its values are read; changes are kept "
            "and saved once it can be written",
            path_.string(), reason);
    }
}

SqliteSettingsStore::~SqliteSettingsStore() {
    std::lock_guard lock(mutex_);
    if (db_ && !readOnly_ && !unsaved_.empty()) {
        // The last chance to save this session's changes: worth the whole wait.
        std::string reason = "another process keeps the write lock";
        bool saved = (writable_ || GainWriteAccess(lockWait_)) && Flush(Clock::now() + lockWait_, reason);
        if (!saved) {
            Log::Errorf("settings store {}: {} changed key(s) could not be saved ({})", path_.string(),
                        unsaved_.size(), reason);
        }
    }
    Close();
}

void SqliteSettingsStore::Close() {
    stmts_.reset();
    if (db_)
        sqlite3_close(db_);
    db_ = nullptr;
    writable_ = false;
}

void SqliteSettingsStore::WidenSideFiles() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status store = fs::status(path_, ec);
    if (ec || !fs::is_regular_file(store))
        return;
    constexpr fs::perms ReadWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path side = Sidecar(path_, suffix);
        fs::file_status st = fs::symlink_status(side, ec);
        if (ec || !fs::is_regular_file(st))
            continue;
        fs::perms missing = store.permissions() & ReadWrite & ~st.permissions();
        if (missing == fs::perms::none)
            continue;
        fs::permissions(side, missing, fs::perm_options::add, ec);
        if (ec) {
            Log::Warningf(
                "settings store {}: {} has fewer permissions than the store and they could not be "
                "widened ({})",
                path_.string(), side.filename().string(), ec.message());
        } else {
            Log::Infof("settings store {}: gave {} the store's permissions", path_.string(),
                       side.filename().string());
        }
    }
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Open(Deadline deadline, std::string& reason) {
    values_ = SettingsValues();
    readOnly_ = false;
    writable_ = false;
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path_, ec)) {
            Close();
            return OpenReadOnly(reason);  // there, but not ours to write
        }
        return Failure(rc, "opening the file", reason) == OpenOutcome::Unusable ? OpenOutcome::Unusable
                                                                                : OpenOutcome::Failed;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        Close();
        return OpenReadOnly(reason);
    }
    sqlite3_extended_result_codes(db_, 1);

    OpenOutcome outcome = SetUp(deadline, reason);
    if (outcome == OpenOutcome::Busy) {
        // Another process keeps the write lock: read what is stored without it; each commit tries again.
        std::string waited = reason;
        outcome = ReadUnlocked(Clock::now() + lockWait_, reason);
        if (outcome == OpenOutcome::Ok)
            reason = waited;
    }
    if (outcome == OpenOutcome::ReadOnly) {
        Close();
        return OpenReadOnly(reason);
    }
    return outcome == OpenOutcome::Busy ? OpenOutcome::Failed : outcome;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::SetUp(Deadline deadline, std::string& reason) {
    auto busy = [](int rc) { return IsBusy(rc); };
    std::string ignored;
    // The write lock first: the checks see the file as it is, and whatever another opener made
    // before is committed by the time they run.
    int rc = Retry(
        db_, deadline, [&] { return Exec("BEGIN IMMEDIATE", reason); }, busy);
    if (rc != SQLITE_OK)
        return Failure(rc, "taking the write lock", reason);
    bool fresh = false;
    OpenOutcome outcome = Inspect(fresh, reason);
    if (outcome == OpenOutcome::Ok && fresh)
        outcome = CreateSchema(reason);
    if (outcome == OpenOutcome::Ok) {
        rc = Retry(
            db_, deadline, [&] { return Exec("COMMIT", reason); }, busy);
        if (rc != SQLITE_OK)
            outcome = Failure(rc, "creating the store", reason);
    }
    if (!sqlite3_get_autocommit(db_))
        Exec("ROLLBACK", ignored);
    if (outcome == OpenOutcome::Ok)
        outcome = Configure(deadline, reason);
    if (outcome == OpenOutcome::Ok && !stmts_) {
        outcome = Retry(
            db_, deadline, [&] { return Prepare(reason); },
            [](OpenOutcome o) { return o == OpenOutcome::Busy; });
    }
    if (outcome == OpenOutcome::Ok)
        outcome = Load(deadline, reason);
    writable_ = outcome == OpenOutcome::Ok;
    return outcome;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::ReadUnlocked(Deadline deadline, std::string& reason) {
    // A reader of a write-ahead log does not wait for writers. A fresh file that the lock holder is
    // creating has nothing to read yet.
    SettingsValues read;
    std::string ignored;
    OpenOutcome outcome = Retry(
        db_, deadline,
        [&] {
            read = SettingsValues();
            bool fresh = false;
            int rc = Exec("BEGIN", reason);
            OpenOutcome o =
                rc == SQLITE_OK ? Inspect(fresh, reason) : Failure(rc, "reading the store", reason);
            if (o == OpenOutcome::Ok && !fresh)
                o = LoadInto(read, reason);
            if (!sqlite3_get_autocommit(db_))
                Exec("ROLLBACK", ignored);
            return o;
        },
        [](OpenOutcome o) { return o == OpenOutcome::Busy; });
    if (outcome == OpenOutcome::Ok) {
        values_ = std::move(read);
        return outcome;
    }
    // Unreadable while another process holds it (even a damaged or foreign file is not moved aside
    // under that process): this session runs from memory, and writes nothing over what it never read.
    return outcome == OpenOutcome::ReadOnly ? outcome : OpenOutcome::Failed;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::OpenReadOnly(std::string& reason) {
    // A read-only connection to a store in WAL mode makes the log's side files beside it (with the
    // store's read-only mode) and cannot remove them, so a later run that can write would find them in
    // its way. With no log to read, the file is read as it stands; with one, a plain read-only
    // connection reads it, and where even that cannot be opened (no room for its index beside a
    // read-only file), the file is read as it stands.
    std::string uri = "file:";
    for (char ch : path_.string()) {
        if (ch == '%' || ch == '?' || ch == '#')
            uri += fmt::format("%{:02x}", static_cast<unsigned char>(ch));
        else
            uri += ch;
    }
    std::error_code ec;
    const auto walSize = std::filesystem::file_size(Sidecar(path_, "-wal"), ec);
    std::vector<std::string> names;
    if (!ec && walSize > 0)
        names.push_back(uri);
    names.push_back(uri + "?immutable=1");

    const Deadline deadline = Clock::now() + lockWait_;
    OpenOutcome outcome = OpenOutcome::Failed;
    SettingsValues read;
    for (const std::string& name : names) {
        Close();
        int rc = sqlite3_open_v2(name.c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            outcome = Failure(rc, "opening the file", reason);
            continue;
        }
        sqlite3_extended_result_codes(db_, 1);
        outcome = Retry(
            db_, deadline,
            [&] {
                read = SettingsValues();
                bool fresh = false;
                OpenOutcome o = Inspect(fresh, reason);
                if (o == OpenOutcome::Ok && !fresh)
                    o = LoadInto(read, reason);
                return o;
            },
            [](OpenOutcome o) { return o == OpenOutcome::Busy; });
        if (outcome == OpenOutcome::Ok || outcome == OpenOutcome::Unusable)
            break;
    }
    Close();  // everything there is to read has been read
    // Damaged or foreign, it cannot be moved aside either: the session runs from memory.
    if (outcome != OpenOutcome::Ok)
        return OpenOutcome::Failed;
    values_ = std::move(read);
    readOnly_ = true;
    Log::Warningf(
        "settings store {} cannot be written: its values are read, changes are kept for this "
        "session only",
        path_.string());
    return OpenOutcome::Ok;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Failure(int code, std::string_view step,
                                                              std::string& reason) const {
    const char* message = db_ && sqlite3_errcode(db_) == code ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    reason = fmt::format("{}: {}", step, message);
    if (IsBusy(code))
        return OpenOutcome::Busy;
    if (IsReadOnlyCode(code))
        return OpenOutcome::ReadOnly;
    return IsDatabaseDamage(code) ? OpenOutcome::Unusable : OpenOutcome::Failed;
}

// Returns SQLITE_OK only when a row arrived. A query without rows yields SQLITE_DONE, which
// callers treat as a failure, and leaves out unchanged.
int SqliteSettingsStore::QueryInt(const char* sql, long long& out) const {
    sqlite3_stmt* s = nullptr;
    int r = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    if (r == SQLITE_OK) {
        r = sqlite3_step(s);
        if (r == SQLITE_ROW) {
            out = sqlite3_column_int64(s, 0);
            r = SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    return r;
}

// Runs several statements separated by semicolons and stops at the first that fails; CreateSchema
// relies on this. The message is allocated by SQLite and has to go back through sqlite3_free,
// which accepts null.
int SqliteSettingsStore::Exec(const char* sql, std::string& reason) const {
    char* err = nullptr;
    int r = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (r != SQLITE_OK)
        reason = err ? err : sqlite3_errstr(r);
    sqlite3_free(err);
    return r;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Inspect(bool& fresh, std::string& reason) const {
    // Inspect before changing anything, so a foreign file is moved aside as it was.
    long long appId = 0, version = 0, tables = 0;
    int rc = SQLITE_OK;
    if ((rc = QueryInt("PRAGMA application_id", appId)) != SQLITE_OK)
        return Failure(rc, "reading the store", reason);
    if ((rc = QueryInt("PRAGMA user_version", version)) != SQLITE_OK)
        return Failure(rc, "reading the store", reason);
    if ((rc = QueryInt("SELECT count(*) FROM sqlite_master", tables)) != SQLITE_OK)
        return Failure(rc, "reading the store", reason);
    fresh = appId == 0 && version == 0 && tables == 0;
    if (fresh)
        return OpenOutcome::Ok;
    if (appId != ApplicationId) {
        reason = "not a settings store of this game";
        return OpenOutcome::Unusable;
    }
    if (version != SchemaVersion) {
        reason = fmt::format("schema version {}, this game reads version {}", version, SchemaVersion);
        return OpenOutcome::Unusable;
    }
    long long columns = 0;
    rc = QueryInt("SELECT count(*) FROM pragma_table_info('settings') WHERE name IN ('key', 'type', 'value')",
                  columns);
    if (rc != SQLITE_OK)
        return Failure(rc, "reading the store", reason);
    if (columns != 3) {
        reason = "the settings table is missing or has other columns";
        return OpenOutcome::Unusable;
    }
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(check);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(check);
        return Failure(rc, "reading the store", reason);
    }
    std::string result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
    if (result != "ok") {
        std::replace(result.begin(), result.end(), '\n', ' ');
        reason = "damaged: " + result;
        return OpenOutcome::Unusable;
    }
    return OpenOutcome::Ok;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::CreateSchema(std::string& reason) {
    // Inside Open's write lock (committed there).
    std::string create = fmt::format(
        "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value "
        "NOT "
        "NULL) WITHOUT ROWID;"
        "PRAGMA application_id={};"
        "PRAGMA user_version={};",
        ApplicationId, SchemaVersion);
    int rc = Exec(create.c_str(), reason);
    if (rc == SQLITE_OK)
        return OpenOutcome::Ok;
    return Failure(rc, "creating the store", reason);
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Configure(Deadline deadline, std::string& reason) {
    // WAL keeps the file consistent across a kill mid-write; FULL syncs each commit to the device.
    // The switch is refused at once while another connection holds the write lock (another opener
    // inspecting the file): retried like the other steps.
    std::string mode;
    int rc = Retry(
        db_, deadline,
        [&] {
            sqlite3_stmt* s = nullptr;
            int r = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
            if (r == SQLITE_OK)
                r = sqlite3_step(s);
            if (r == SQLITE_ROW) {
                mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                r = SQLITE_OK;
            }
            sqlite3_finalize(s);
            return r;
        },
        [](int r) { return IsBusy(r); });
    if (rc != SQLITE_OK)
        return Failure(rc, "switching to the write-ahead log", reason);
    if (mode != "wal")
        Log::Warningf("settings store {}: write-ahead log unavailable, using journal mode {}", path_.string(),
                      mode);
    if ((rc = Exec("PRAGMA synchronous=FULL", reason)) != SQLITE_OK)
        return Failure(rc, "configuring the connection", reason);
    return OpenOutcome::Ok;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Prepare(std::string& reason) {
    stmts_ = std::make_unique<Statements>();
    struct {
        sqlite3_stmt** slot;
        const char* sql;
    } prepared[] = {
        {&stmts_->upsert,
         "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
         " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&stmts_->erase, "DELETE FROM settings WHERE key = ?1"},
        {&stmts_->select, "SELECT type, value FROM settings WHERE key = ?1"},
        {&stmts_->begin, "BEGIN IMMEDIATE"},
        {&stmts_->commit, "COMMIT"},
        {&stmts_->rollback, "ROLLBACK"},
    };
    for (auto& p : prepared) {
        int rc = sqlite3_prepare_v3(db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.slot, nullptr);
        if (rc != SQLITE_OK) {
            OpenOutcome outcome = Failure(rc, "preparing statements", reason);
            stmts_.reset();
            return outcome;
        }
    }
    return OpenOutcome::Ok;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Load(Deadline deadline, std::string& reason) {
    SettingsValues read;
    OpenOutcome outcome = Retry(
        db_, deadline,
        [&] {
            read = SettingsValues();
            return LoadInto(read, reason);
        },
        [](OpenOutcome o) { return o == OpenOutcome::Busy; });
    if (outcome != OpenOutcome::Ok)
        return outcome;
    // Changes this session made before it could write stay as the session sees them until committed.
    for (const auto& [key, pending] : unsaved_) {
        if (pending.increment) {
            read.Set(key, ApplyIncrement(read.Get<int>(key), pending.amount, pending.min, pending.max));
        } else if (auto found = values_.All().find(key); found != values_.All().end()) {
            read.Set(key, found->second);
        } else {
            read.Erase(key);
        }
    }
    values_ = std::move(read);
    return OpenOutcome::Ok;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::LoadInto(SettingsValues& into,
                                                               std::string& reason) const {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &s, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(s);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(s)) {
        const unsigned char* keyText = sqlite3_column_text(s, 0);
        std::string key(reinterpret_cast<const char*>(keyText), sqlite3_column_bytes(s, 0));
        int type = sqlite3_column_int(s, 1);
        int storage = sqlite3_column_type(s, 2);
        if (type == TypeInt && storage == SQLITE_INTEGER) {
            long long v = sqlite3_column_int64(s, 2);
            if (v >= INT_MIN && v <= INT_MAX) {
                into.Set(key, static_cast<int>(v));
                continue;
            }
        } else if (type == TypeFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            into.Set(key, static_cast<float>(sqlite3_column_double(s, 2)));
            continue;
        } else if (type == TypeFloat && storage == SQLITE_TEXT &&
                   std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))) == NanText) {
            into.Set(key, std::numeric_limits<float>::quiet_NaN());
            continue;
        } else if (type == TypeString && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const char* text = static_cast<const char*>(sqlite3_column_blob(s, 2));
            into.Set(key, std::string(text ? text : "", sqlite3_column_bytes(s, 2)));
            continue;
        }
        // Left in the file untouched; setting the key again replaces it.
        Log::Warningf("settings store {}: key \"{}\" has an unreadable value and reads as its default",
                      path_.string(), key);
    }
    OpenOutcome outcome = rc == SQLITE_DONE ? OpenOutcome::Ok : Failure(rc, "reading the values", reason);
    sqlite3_finalize(s);
    return outcome;
}

bool SqliteSettingsStore::Flush(Deadline deadline, std::string& reason, Increment* increment) {
    auto run = [](sqlite3_stmt* s) {
        int r = sqlite3_step(s);
        sqlite3_reset(s);
        return r == SQLITE_DONE || r == SQLITE_ROW ? SQLITE_OK : r;
    };
    auto busy = [](int r) { return IsBusy(r); };
    int rc = Retry(
        db_, deadline, [&] { return run(stmts_->begin); }, busy);
    // The integer the file holds under key, read inside the transaction.
    auto stored = [&](const std::string& key) {
        std::optional<int> v;
        sqlite3_stmt* s = stmts_->select;
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int r = sqlite3_step(s);
        if (r == SQLITE_ROW && sqlite3_column_int(s, 0) == TypeInt &&
            sqlite3_column_type(s, 1) == SQLITE_INTEGER) {
            long long n = sqlite3_column_int64(s, 1);
            if (n >= INT_MIN && n <= INT_MAX)
                v = static_cast<int>(n);
        }
        if (r != SQLITE_ROW && r != SQLITE_DONE)
            rc = r;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return v;
    };

    // What to write: values set this session as they are; increments against the file's value.
    std::vector<std::pair<std::string, std::optional<SettingsValue>>> writes;
    for (auto it = unsaved_.begin(); rc == SQLITE_OK && it != unsaved_.end(); ++it) {
        const auto& [key, pending] = *it;
        if (increment && key == increment->key)
            continue;
        if (pending.increment) {
            writes.emplace_back(key, ApplyIncrement(stored(key), pending.amount, pending.min, pending.max));
        } else if (auto found = values_.All().find(key); found != values_.All().end()) {
            writes.emplace_back(key, found->second);
        } else {
            writes.emplace_back(key, std::nullopt);
        }
    }
    if (rc == SQLITE_OK && increment) {
        std::string key(increment->key);
        auto pending = unsaved_.find(key);
        // The value before this increment: this session's unsaved value, or the file's (plus what this
        // session added before and could not save yet).
        std::optional<SettingsValue> before;
        if (pending != unsaved_.end() && !pending->second.increment) {
            if (auto found = values_.All().find(key); found != values_.All().end())
                before = found->second;
        } else {
            std::optional<int> base = stored(key);
            if (pending != unsaved_.end())
                base = ApplyIncrement(base, pending->second.amount, pending->second.min, pending->second.max);
            if (base)
                before = *base;
        }
        const int* beforeInt = before ? std::get_if<int>(&*before) : nullptr;
        increment->result = BoundedSum(beforeInt ? std::optional<int>(*beforeInt) : std::nullopt,
                                       increment->delta, increment->min, increment->max);
        if (increment->result) {
            writes.emplace_back(key, *increment->result);
        } else if (pending != unsaved_.end()) {
            writes.emplace_back(key, before);
        }
    }

    for (auto it = writes.begin(); rc == SQLITE_OK && it != writes.end(); ++it) {
        const auto& [key, value] = *it;
        sqlite3_stmt* s = value ? stmts_->upsert : stmts_->erase;
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            sqlite3_bind_int(s, 2, static_cast<int>(value->index()));
            if (const int* i = std::get_if<int>(&*value)) {
                sqlite3_bind_int(s, 3, *i);
            } else if (const float* f = std::get_if<float>(&*value)) {
                if (std::isnan(*f)) {
                    sqlite3_bind_text(s, 3, NanText, -1, SQLITE_STATIC);
                } else {
                    sqlite3_bind_double(s, 3, *f);
                }
            } else {
                const std::string& str = std::get<std::string>(*value);
                sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
            }
        }
        rc = run(s);
        sqlite3_clear_bindings(s);
    }
    if (rc == SQLITE_OK)
        rc = Retry(
            db_, deadline, [&] { return run(stmts_->commit); }, busy);
    if (rc != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_))
            run(stmts_->rollback);
        if (increment)
            increment->result.reset();
        return false;
    }
    for (auto& [key, value] : writes) {
        if (value) {
            values_.Set(key, std::move(*value));
        } else {
            values_.Erase(key);
        }
    }
    unsaved_.clear();
    return true;
}

bool SqliteSettingsStore::GainWriteAccess(std::chrono::milliseconds wait) {
    std::string reason;
    OpenOutcome outcome = SetUp(Clock::now() + wait, reason);
    if (outcome == OpenOutcome::Ok) {
        Log::Infof("settings store {} can be written now; this session's changes are saved", path_.string());
        return true;
    }
    if (outcome == OpenOutcome::Busy)
        return false;
    // Something other than a lock (the file made read-only or replaced meanwhile): give up on it.
    Log::Errorf("settings store {} cannot be written ({}); this session's changes are kept in memory only",
                path_.string(), reason);
    Close();
    return false;
}

void SqliteSettingsStore::Committed(bool ok, std::string_view key, const std::string& reason) {
    if (ok) {
        if (writeFailing_)
            Log::Infof("settings store {}: saving works again", path_.string());
        writeFailing_ = false;
    } else if (!writeFailing_) {
        // Logged once per failing stretch; the values stay in memory and are retried with each write.
        writeFailing_ = true;
        Log::Errorf(
            "settings store {}: could not save \"{}\" ({}); kept in memory and retried with the next write",
            path_.string(), key, reason);
    }
}

void SqliteSettingsStore::Write(std::string_view key, std::optional<SettingsValue> value) {
    std::lock_guard lock(mutex_);
    if (value) {
        values_.Set(key, std::move(*value));
    } else {
        values_.Erase(key);
    }
    if (!db_ || readOnly_)
        return;  // said once when the store was opened
    unsaved_.insert_or_assign(std::string(key), Pending{});
    if (!writable_ && !GainWriteAccess(RetryWait))
        return;  // said once when the store was opened; saved by a later commit
    std::string reason;
    Committed(Flush(Clock::now() + WaitForWrite(), reason), key, reason);
}

std::optional<int> SqliteSettingsStore::AddInt(std::string_view key, int delta, int min, int max) {
    std::lock_guard lock(mutex_);
    if (db_ && !readOnly_ && (writable_ || GainWriteAccess(RetryWait))) {
        Increment increment{key, delta, min, max, std::nullopt};
        std::string reason;
        bool ok = Flush(Clock::now() + WaitForWrite(), reason, &increment);
        Committed(ok, key, reason);
        if (ok)
            return increment.result;
    }
    // Not committed now: taken against this session's value, and added to the file's value later.
    std::optional<int> sum = BoundedSum(values_.Get<int>(key), delta, min, max);
    if (!sum)
        return std::nullopt;
    values_.Set(key, *sum);
    if (db_ && !readOnly_) {
        auto [it, added] = unsaved_.try_emplace(std::string(key), Pending{true, 0, min, max});
        // An unsaved value set this session stays a value (it now holds the sum).
        if (it->second.increment) {
            it->second.amount += delta;
            it->second.min = min;
            it->second.max = max;
        }
    }
    return sum;
}

int SqliteSettingsStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mutex_);
    return values_.Get<int>(key).value_or(def);
}

float SqliteSettingsStore::GetFloat(std::string_view key, float def) {
    std::lock_guard lock(mutex_);
    return values_.Get<float>(key).value_or(def);
}

// Returns its own string, which stays valid after the lock is released and the key changes.
std::string SqliteSettingsStore::GetString(std::string_view key, std::string_view def) {
    std::lock_guard lock(mutex_);
    if (auto v = values_.Get<std::string>(key))
        return *v;
    return std::string(def);
}

// Commits even if the value is the same as before, so calling it every frame costs a disk sync
// each time.
void SqliteSettingsStore::SetInt(std::string_view key, int value) {
    Write(key, SettingsValue(value));
}

void SqliteSettingsStore::SetFloat(std::string_view key, float value) {
    Write(key, SettingsValue(value));
}

void SqliteSettingsStore::SetString(std::string_view key, std::string_view value) {
    Write(key, SettingsValue(std::string(value)));
}

bool SqliteSettingsStore::HasKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    return values_.Has(key);
}

// A key that does not exist still goes through a DELETE and a commit.
void SqliteSettingsStore::DeleteKey(std::string_view key) {
    Write(key, std::nullopt);
}

SettingsEntries SqliteSettingsStore::Entries() {
    std::lock_guard lock(mutex_);
    return values_.All();
}

}  // namespace engine
