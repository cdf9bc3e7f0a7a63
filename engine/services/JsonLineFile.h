// An append-only file of JSON lines, shared by the desktop service backends. Each line is flushed
// as it is written; write failures are logged once per file and never thrown.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace engine {

class JsonLineFile {
  public:
    explicit JsonLineFile(std::filesystem::path path);
    ~JsonLineFile();
    JsonLineFile(const JsonLineFile&) = delete;
    JsonLineFile& operator=(const JsonLineFile&) = delete;

    // Appends `line` (one object, written on one line). Thread-safe.
    void Append(const nlohmann::ordered_json& line);
    // Whether the file can be opened for appending now (creating its directory if needed); sets
    // `reason` when not.
    bool CheckWritable(std::string& reason);
    const std::filesystem::path& Path() const { return path_; }

    // The current time as an ISO 8601 UTC string with milliseconds, the lines' "time" field.
    static std::string Now();

  private:
    bool OpenLocked(std::string& reason);

    std::filesystem::path path_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool failureLogged_ = false;
};

}  // namespace engine
