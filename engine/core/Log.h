// The engine's log: information, warning and error lines to stderr, and to any sinks attached
// (tests attach one to read what was logged). Writing a line takes no heap while no sink is attached
// and the formatted text fits the line room (kLineRoom characters; longer lines take the heap).
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    using Sink = std::function<void(const LogLine&)>;

    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    static constexpr std::size_t kLineRoom = 500;

    template <class... A>
    static void Writef(LogLevel level, fmt::format_string<A...> f, A&&... a) {
        fmt::basic_memory_buffer<char, kLineRoom> line;
        fmt::format_to(std::back_inserter(line), f, std::forward<A>(a)...);
        Write(level, std::string_view(line.data(), line.size()));
    }
    template <class... A>
    static void Infof(fmt::format_string<A...> f, A&&... a) {
        Writef(LogLevel::Info, f, std::forward<A>(a)...);
    }
    template <class... A>
    static void Warningf(fmt::format_string<A...> f, A&&... a) {
        Writef(LogLevel::Warning, f, std::forward<A>(a)...);
    }
    template <class... A>
    static void Errorf(fmt::format_string<A...> f, A&&... a) {
        Writef(LogLevel::Error, f, std::forward<A>(a)...);
    }

    // Returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Lines below this level are not written to stderr (sinks see every line). Default: Info.
    static void SetStderrLevel(LogLevel level);
    static void SetStderrEnabled(bool enabled);
};

// Collects every line logged while it lives; tests read it.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    bool Contains(LogLevel level, std::string_view fragment) const;
    int Count(LogLevel level) const;
    void Clear() { lines_.clear(); }

  private:
    std::vector<LogLine> lines_;
    int id_;
};

}  // namespace engine
