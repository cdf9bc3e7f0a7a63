// The settings store kept in one SQLite file (WAL, synchronous=FULL): every write is committed
// before it returns, so a killed game or a dead battery loses nothing that was stored.
// An unusable file is moved aside and replaced; if no file can be used, values live in memory.
#pragma once

#include "engine/services/SettingsStore.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteSettingsStore : public SettingsStore {
  public:
    // Opens or creates the store at `file`. Never throws: problems are logged (see the file comment).
    explicit SqliteSettingsStore(std::filesystem::path file);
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
    SettingsEntries Entries() override;

    // False when no file could be used and this session's values are kept in memory only.
    bool IsPersistent() const { return db_ != nullptr && !readOnly_; }
    // The file could only be read: its values are there, changes last for this session only.
    bool IsReadOnly() const { return readOnly_; }
    const std::filesystem::path& Path() const { return path_; }
    // Where an unusable file found at opening was moved to; empty when none was.
    const std::filesystem::path& MovedAsidePath() const { return movedAside_; }

    // Marks the files this store writes: the table's owner id in the SQLite header.
    static constexpr int ApplicationId = 0x42726D53;
    static constexpr int SchemaVersion = 1;

  private:
    struct Statements;
    enum class OpenOutcome { Ok, Unusable, Failed };

    // Opening in phases: under one write lock, inspect the file before changing it (fresh, or ours
    // and sound) and create the schema in a fresh one, so a second process opening the same new
    // file at the same time waits and then finds the store made; then configure the connection,
    // prepare the statements, load the values. A file that cannot be written is read only.
    OpenOutcome Open(std::string& reason);
    OpenOutcome OpenReadOnly(std::string& reason);
    OpenOutcome Inspect(bool& fresh, std::string& reason) const;
    OpenOutcome Configure(std::string& reason);
    OpenOutcome CreateSchema(std::string& reason);
    OpenOutcome Prepare(std::string& reason);
    // The outcome of a failed SQLite call: unusable when the file is damaged, failed otherwise.
    OpenOutcome Failure(int code, std::string& reason) const;
    int QueryInt(const char* sql, long long& out) const;
    int Exec(const char* sql, std::string& reason) const;  // reason set on failure
    bool LoadValues(std::string& reason);
    void Close();
    // Updates the cached value (nullopt deletes it), then commits it and any earlier unsaved keys.
    void Write(std::string_view key, std::optional<SettingsValue> value);
    bool Flush(std::string& reason);

    std::filesystem::path path_;
    std::filesystem::path movedAside_;
    std::mutex mutex_;
    SettingsValues values_;
    // Keys changed in memory whose commit failed; written again with the next write.
    std::set<std::string, std::less<>> unsaved_;
    bool writeFailing_ = false;
    bool readOnly_ = false;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
};

}  // namespace engine
