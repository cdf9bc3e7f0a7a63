// An append-only file of JSON lines, shared by the desktop service backends. Each line is flushed
// as it is written; write failures are logged once per file and never thrown.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace engine {

class JsonLineFile {
  public:
    explicit JsonLineFile(std::filesystem::path path);
    ~JsonLineFile();
    JsonLineFile(const JsonLineFile&) = delete;
    JsonLineFile& operator=(const JsonLineFile&) = delete;

    // Appends `line` (one object, written on one line). Thread-safe.
    void Append(const nlohmann::ordered_json& line);
    // Appends a line already written as JSON text (no line break in it), with no copy made.
    void AppendText(std::string_view text);
    // Whether the file can be opened for appending now (creating its directory if needed); sets
    // `reason` when not.
    bool CheckWritable(std::string& reason);
    const std::filesystem::path& Path() const { return path_; }

    // The current time as an ISO 8601 UTC string with milliseconds, the lines' "time" field.
    static std::string Now();
    // The same into `out` (room for kTimeLength characters and the terminating zero), no heap used.
    static constexpr std::size_t kTimeLength = 24;
    static void FormatNow(char (&out)[kTimeLength + 1]);

  private:
    bool OpenLocked(std::string& reason);

    std::filesystem::path path_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool failureLogged_ = false;
};

}  // namespace engine
