// JSON-lines writer for the desktop service backends.
#include "engine/services/JsonLineFile.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace engine {

// Appends text lines to one file, which is opened at first need and then kept open. Append turns
// JSON into text for AppendText, which holds the mutex while it opens, writes and flushes. A
// failed write drops the handle so that the next call opens the file again.
JsonLineFile::JsonLineFile(std::filesystem::path path) : path_(std::move(path)) {}

JsonLineFile::~JsonLineFile() {
    if (file_)
        std::fclose(file_);
}

// The caller must hold mutex_, since file_ is tested and set here.
bool JsonLineFile::OpenLocked(std::string& reason) {
    if (file_)
        return true;
    std::error_code ec;
    // An error here is not reported by itself: fopen then fails and its errno supplies the reason.
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path(), ec);
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool JsonLineFile::CheckWritable(std::string& reason) {
    std::lock_guard lock(mutex_);
    return OpenLocked(reason);
}

void JsonLineFile::Append(const nlohmann::ordered_json& line) {
    // Invalid UTF-8 in a name or value is replaced rather than failing the whole line.
    AppendText(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void JsonLineFile::AppendText(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::string reason;
    bool ok = OpenLocked(reason);
    if (ok) {
        // The flush counts as part of the write, since buffered bytes may meet a full disk only
        // there.
        ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
             std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
        if (!ok) {
            // Read before fclose, which may change errno.
            reason = std::strerror(errno);
            // Reopen next time: the file may have been removed or the disk freed.
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    if (!ok && !failureLogged_) {
        // Never reset, so later failures of this object stay silent even after a write has
        // succeeded in between.
        failureLogged_ = true;
        Log::Errorf("cannot write {} ({}); further events to it may be lost", path_.string(), reason);
    }
}

std::string JsonLineFile::Now() {
    char out[kTimeLength + 1];
    FormatNow(out);
    return out;
}

void JsonLineFile::FormatNow(char (&out)[kTimeLength + 1]) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto ms = static_cast<unsigned>(duration_cast<milliseconds>(now.time_since_epoch()).count()) % 1000u;
    std::tm tm{};
    // Fills the local tm rather than a shared one, so threads can format times at once.
    gmtime_r(&secs, &tm);
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &tm);
    // 19 characters of date and time, a point, three digits and Z make up the 24 of kTimeLength.
    std::snprintf(out, sizeof out, "%.19s.%03uZ", seconds, ms);
}

}  // namespace engine
