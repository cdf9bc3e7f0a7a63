// SQLite settings store: opening and validating the file, moving unusable files aside, and
// committing each write. Values are cached in memory, so reads never touch the disk and a failed
// write leaves the session consistent (the key is retried with the next write).
#include "engine/services/SqliteSettingsStore.h"

#include "engine/core/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

namespace engine {
namespace {

enum ValueType { TypeInt = 0, TypeFloat = 1, TypeString = 2 };

// SQLite turns a NaN into NULL; store it as this text so a NaN float reads back as NaN.
constexpr const char* NanText = "nan";

bool IsDatabaseDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
    return buffer;
}

std::filesystem::path Sidecar(const std::filesystem::path& file, const char* suffix) {
    return std::filesystem::path(file.string() + suffix);
}

}  // namespace

struct SqliteSettingsStore::Statements {
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {upsert, erase, begin, commit, rollback})
            sqlite3_finalize(s);
    }
};

SqliteSettingsStore::SqliteSettingsStore(std::filesystem::path file) : path_(std::move(file)) {
    std::error_code ec;
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path(), ec);

    std::string reason;
    OpenOutcome outcome = Open(reason);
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
        outcome = Open(reason);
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
    }
}

SqliteSettingsStore::~SqliteSettingsStore() {
    std::lock_guard lock(mutex_);
    if (db_ && !unsaved_.empty()) {
        std::string reason;
        if (!Flush(reason)) {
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
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Open(std::string& reason) {
    values_ = SettingsValues();
    readOnly_ = false;
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path_, ec)) {
            Close();
            return OpenReadOnly(reason);  // there, but not ours to write
        }
        return Failure(rc, reason);
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        Close();
        return OpenReadOnly(reason);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another process holding the file (creating it, writing a value) is not damage: wait for it,
    // then give up without touching the file. Several openers at once on a busy machine can take a while.
    sqlite3_busy_timeout(db_, 5000);

    // The write lock first: the checks see the file as it is, and whatever another opener made
    // before is committed by the time they run.
    int begin = Exec("BEGIN IMMEDIATE", reason);
    if ((begin & 0xff) == SQLITE_READONLY) {
        Close();
        return OpenReadOnly(reason);
    }
    if (begin != SQLITE_OK)
        return Failure(begin, reason);
    bool fresh = false;
    OpenOutcome outcome = Inspect(fresh, reason);
    if (outcome == OpenOutcome::Ok && fresh)
        outcome = CreateSchema(reason);
    std::string ignored;
    if (outcome == OpenOutcome::Ok) {
        if (int rc2 = Exec("COMMIT", reason); rc2 != SQLITE_OK) {
            Exec("ROLLBACK", ignored);
            outcome = Failure(rc2, reason);
        }
    } else {
        Exec("ROLLBACK", ignored);
    }
    if (outcome == OpenOutcome::Ok)
        outcome = Configure(reason);
    if (outcome == OpenOutcome::Ok)
        outcome = Prepare(reason);
    if (outcome == OpenOutcome::Ok && !LoadValues(reason))
        outcome = OpenOutcome::Unusable;
    return outcome;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::OpenReadOnly(std::string& reason) {
    // A plain read-only connection reads a write-ahead log too; where even that cannot be opened (no
    // room for its index beside a read-only file), the file is read as it stands.
    std::string uri = "file:";
    for (char ch : path_.string()) {
        if (ch == '%' || ch == '?' || ch == '#')
            uri += fmt::format("%{:02x}", static_cast<unsigned char>(ch));
        else
            uri += ch;
    }
    bool fresh = false;
    OpenOutcome outcome = OpenOutcome::Failed;
    for (const std::string& name : {uri, uri + "?immutable=1"}) {
        Close();
        int rc = sqlite3_open_v2(name.c_str(), &db_,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            outcome = Failure(rc, reason);
            continue;
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        outcome = Inspect(fresh, reason);
        if (outcome == OpenOutcome::Ok && !fresh && !LoadValues(reason))
            outcome = OpenOutcome::Failed;
        if (outcome != OpenOutcome::Failed)
            break;
    }
    // Damaged or foreign, it cannot be moved aside either: the session runs from memory.
    if (outcome != OpenOutcome::Ok)
        return OpenOutcome::Failed;
    readOnly_ = true;
    Log::Warningf(
        "settings store {} cannot be written: its values are read, changes are kept for this "
        "session only",
        path_.string());
    return OpenOutcome::Ok;
}

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Failure(int code, std::string& reason) const {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    return IsDatabaseDamage(code) ? OpenOutcome::Unusable : OpenOutcome::Failed;
}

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
        return Failure(rc, reason);
    if ((rc = QueryInt("PRAGMA user_version", version)) != SQLITE_OK)
        return Failure(rc, reason);
    if ((rc = QueryInt("SELECT count(*) FROM sqlite_master", tables)) != SQLITE_OK)
        return Failure(rc, reason);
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
        return Failure(rc, reason);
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
        return Failure(rc, reason);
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

SqliteSettingsStore::OpenOutcome SqliteSettingsStore::Configure(std::string& reason) {
    // WAL keeps the file consistent across a kill mid-write; FULL syncs each commit to the device.
    sqlite3_stmt* mode = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(mode);
    if (rc == SQLITE_ROW) {
        std::string m = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
        if (m != "wal") {
            Log::Warningf("settings store {}: write-ahead log unavailable, using journal mode {}",
                          path_.string(), m);
        }
        rc = SQLITE_OK;
    }
    sqlite3_finalize(mode);
    if (rc != SQLITE_OK)
        return Failure(rc, reason);
    if ((rc = Exec("PRAGMA synchronous=FULL", reason)) != SQLITE_OK)
        return Failure(rc, reason);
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
    return Failure(rc, reason);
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
        {&stmts_->begin, "BEGIN IMMEDIATE"},
        {&stmts_->commit, "COMMIT"},
        {&stmts_->rollback, "ROLLBACK"},
    };
    for (auto& p : prepared) {
        int rc = sqlite3_prepare_v3(db_, p.sql, -1, SQLITE_PREPARE_PERSISTENT, p.slot, nullptr);
        if (rc != SQLITE_OK)
            return Failure(rc, reason);
    }
    return OpenOutcome::Ok;
}

bool SqliteSettingsStore::LoadValues(std::string& reason) {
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
                values_.Set(key, static_cast<int>(v));
                continue;
            }
        } else if (type == TypeFloat && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values_.Set(key, static_cast<float>(sqlite3_column_double(s, 2)));
            continue;
        } else if (type == TypeFloat && storage == SQLITE_TEXT &&
                   std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 2))) == NanText) {
            values_.Set(key, std::numeric_limits<float>::quiet_NaN());
            continue;
        } else if (type == TypeString && (storage == SQLITE_TEXT || storage == SQLITE_BLOB)) {
            const char* text = static_cast<const char*>(sqlite3_column_blob(s, 2));
            values_.Set(key, std::string(text ? text : "", sqlite3_column_bytes(s, 2)));
            continue;
        }
        // Left in the file untouched; setting the key again replaces it.
        Log::Warningf("settings store {}: key \"{}\" has an unreadable value and reads as its default",
                      path_.string(), key);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool SqliteSettingsStore::Flush(std::string& reason) {
    auto run = [](sqlite3_stmt* s) {
        int r = sqlite3_step(s);
        sqlite3_reset(s);
        return r == SQLITE_DONE || r == SQLITE_ROW ? SQLITE_OK : r;
    };
    int rc = run(stmts_->begin);
    for (auto it = unsaved_.begin(); rc == SQLITE_OK && it != unsaved_.end(); ++it) {
        const std::string& key = *it;
        auto found = values_.All().find(key);
        sqlite3_stmt* s = found == values_.All().end() ? stmts_->erase : stmts_->upsert;
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (found != values_.All().end()) {
            const SettingsValue& v = found->second;
            sqlite3_bind_int(s, 2, static_cast<int>(v.index()));
            if (const int* i = std::get_if<int>(&v)) {
                sqlite3_bind_int(s, 3, *i);
            } else if (const float* f = std::get_if<float>(&v)) {
                if (std::isnan(*f)) {
                    sqlite3_bind_text(s, 3, NanText, -1, SQLITE_STATIC);
                } else {
                    sqlite3_bind_double(s, 3, *f);
                }
            } else {
                const std::string& str = std::get<std::string>(v);
                sqlite3_bind_text(s, 3, str.data(), static_cast<int>(str.size()), SQLITE_STATIC);
            }
        }
        rc = run(s);
        sqlite3_clear_bindings(s);
    }
    if (rc == SQLITE_OK)
        rc = run(stmts_->commit);
    if (rc != SQLITE_OK) {
        reason = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_))
            run(stmts_->rollback);
        return false;
    }
    unsaved_.clear();
    return true;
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
    unsaved_.emplace(key);
    std::string reason;
    if (Flush(reason)) {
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

int SqliteSettingsStore::GetInt(std::string_view key, int def) {
    std::lock_guard lock(mutex_);
    return values_.Get<int>(key).value_or(def);
}

float SqliteSettingsStore::GetFloat(std::string_view key, float def) {
    std::lock_guard lock(mutex_);
    return values_.Get<float>(key).value_or(def);
}

std::string SqliteSettingsStore::GetString(std::string_view key, std::string_view def) {
    std::lock_guard lock(mutex_);
    if (auto v = values_.Get<std::string>(key))
        return *v;
    return std::string(def);
}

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

void SqliteSettingsStore::DeleteKey(std::string_view key) {
    Write(key, std::nullopt);
}

SettingsEntries SqliteSettingsStore::Entries() {
    std::lock_guard lock(mutex_);
    return values_.All();
}

}  // namespace engine
