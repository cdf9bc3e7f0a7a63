// Outside services: recorders keep order and types, desktop backends write parseable JSON lines,
// the dependency check completes on a worker thread and is joined when the service goes away.
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

using namespace engine;
using brimtest::TempDir;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A file that cannot be opened gives an empty vector, because getline fails at once, so callers
// check the count before they index a line.
std::vector<json> ReadLines(const fs::path& file) {
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));  // throws if malformed
    return lines;
}

// ASSERT in this void helper only returns from the helper: the calling test goes on, with the
// failure recorded.
void ExpectTimestamp(const json& line) {
    ASSERT_TRUE(line.contains("time") && line["time"].is_string());
    // Shape "2026-12-23T10:15:00.123Z": digits everywhere but these separators.
    const std::string t = line["time"].get<std::string>();
    const std::string shape = "dddd-dd-ddTdd:dd:dd.dddZ";
    // Both strings are indexed together below, so the lengths must match first: the shape is 24
    // characters.
    ASSERT_EQ(t.size(), shape.size()) << t;
    for (size_t i = 0; i < t.size(); ++i) {
        // A 'd' in the shape accepts one digit and other characters must match exactly, so index 4
        // has to be '-'. The cast is needed because isdigit is undefined for negative char values.
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(t[i])) != 0 : t[i] == shape[i])
            << t;
    }
}

TEST(Services, DefaultToRecorders) {
    // Drops whatever an earlier test in this process installed, so the accessors below show the
    // default state.
    Services::Shutdown();
    EXPECT_NE(dynamic_cast<AnalyticsRecorder*>(&Services::Analytics()), nullptr);
    EXPECT_NE(dynamic_cast<AttributionRecorder*>(&Services::Attribution()), nullptr);
    EXPECT_NE(dynamic_cast<HapticsRecorder*>(&Services::Haptics()), nullptr);
}

TEST(Services, RecordersKeepOrderAndTypes) {
    // Calls go in through the Services accessors and are read back through rec, which shows that
    // both reach the same recorders.
    auto rec = Services::InstallRecorders();
    Services::Analytics().LogEvent("level_started", "level_number", 0);
    Services::Analytics().LogEvent("level_ended", {{"level_status", "Won"}, {"level_number", 3}});
    Services::Attribution().TrackEvent("level_end", {{"af_level", "3"}, {"af_success", "Won"}});

    const std::vector<AnalyticsEvent> expected = {
        {"level_started", {{"level_number", 0}}},
        {"level_ended", {{"level_status", "Won"}, {"level_number", 3}}},
    };
    EXPECT_EQ(rec.analytics.Events(), expected);
    // Typed: an integer parameter is not the string "3", and the order of parameters is kept.
    EXPECT_NE(rec.analytics.Events()[1].parameters[1], AnalyticsParameter("level_number", "3"));
    EXPECT_TRUE(rec.analytics.Events()[1].parameters[0].IsString());
    // ASSERT, not EXPECT, since the next lines index the first event and would read past an empty
    // list.
    ASSERT_EQ(rec.attribution.Events().size(), 1u);
    EXPECT_EQ(rec.attribution.Events()[0].eventType, "level_end");
    EXPECT_EQ(rec.attribution.Events()[0].parameters.at("af_level"), "3");
    Services::Shutdown();
}

TEST(Services, HapticsOnlyVibrateWhileEnabled) {
    auto rec = Services::InstallRecorders();
    Haptics& h = Services::Haptics();
    EXPECT_TRUE(h.IsEnabled());
    h.Vibrate(50);
    h.SetEnabled(false);
    h.Vibrate(500);
    EXPECT_FALSE(h.IsEnabled());
    h.SetEnabled(true);
    h.Vibrate(0);
    h.Vibrate(-10);
    h.Vibrate(100);
    // Of the five calls, 50 and 100 remain: 500 came while disabled, and 0 and -10 are dropped
    // even though vibration is on again.
    EXPECT_EQ(rec.haptics.Vibrations(), (std::vector<int>{50, 100}));
    Services::Shutdown();
}

// The desktop haptics write each pulse straight from the stack: after the file is open, a vibration
// in play takes no heap.
TEST(DesktopBackends, AVibrationWritesItsLineWithoutTheHeap) {
    TempDir dir;
    DesktopHaptics haptics(dir / "haptics.jsonl");
    haptics.Vibrate(50);  // opens the file
    // The baseline is taken after the first pulse, so opening the file is not counted. The
    // difference is checked before ReadLines, which allocates itself.
    long before = brimtest::HeapAllocations();
    for (int i = 0; i < 10; ++i)
        haptics.Vibrate(20 + i);
    EXPECT_EQ(brimtest::HeapAllocations() - before, 0);
    auto h = ReadLines(dir / "haptics.jsonl");
    ASSERT_EQ(h.size(), 11u);
    for (const json& line : h)
        ExpectTimestamp(line);
    // One opening pulse plus ten from the loop make 11 lines. The last has index 10 and was
    // written with i = 9, so 20 + 9 = 29 milliseconds.
    EXPECT_EQ(h[10]["params"], json::parse(R"({"milliseconds":29})"));
}

TEST(DesktopBackends, WriteOneParseableLinePerEvent) {
    TempDir dir;
    // Unescaped, the newline would split the event over two lines and the quotes would end the
    // JSON string early; the last two bytes are one UTF-8 character.
    const std::string tricky = "line\nbreak \"quoted\" \xC3\xA9";
    {
        // The backends live in this inner block, so they are destroyed before the files are read
        // and the checks do not depend on when they flush.
        DesktopAnalytics analytics(dir / "analytics.jsonl");
        analytics.LogEvent("level_started", "level_number", 0);
        // The file may be absent or empty at this point. Testing exists first keeps file_size from
        // throwing on a missing file.
        EXPECT_FALSE(fs::exists(dir / "analytics.jsonl") && fs::file_size(dir / "analytics.jsonl") > 0)
            << "events before Start are held";
        // Start has to write the held event ahead of later ones: a[0] below is the event logged
        // before this call.
        analytics.Start();
        analytics.LogEvent("level_ended", {{"level_status", tricky}, {"level_number", INT64_MAX}});
        DesktopAttribution attribution(dir / "attribution.jsonl");
        attribution.TrackEvent("level_start", {{"af_level", "0"}});
        DesktopHaptics haptics(dir / "haptics.jsonl");
        haptics.Vibrate(50);
        haptics.SetEnabled(false);
        haptics.Vibrate(500);
    }

    auto a = ReadLines(dir / "analytics.jsonl");
    ASSERT_EQ(a.size(), 2u);
    for (const json& line : a)
        ExpectTimestamp(line);
    EXPECT_EQ(a[0]["event"], "level_started");
    // Analytics parameters are written as an array of name/value objects, which keeps their order;
    // attribution parameters, checked further down, form one object keyed by name.
    EXPECT_EQ(a[0]["params"], json::parse(R"([{"name":"level_number","value":0}])"));
    EXPECT_EQ(a[1]["event"], "level_ended");
    ASSERT_EQ(a[1]["params"].size(), 2u);
    EXPECT_EQ(a[1]["params"][0]["name"], "level_status");
    EXPECT_EQ(a[1]["params"][0]["value"], tricky);
    EXPECT_EQ(a[1]["params"][1]["name"], "level_number");
    EXPECT_TRUE(a[1]["params"][1]["value"].is_number_integer());
    // INT64_MAX shows that the number never passes through a double, which cannot hold it exactly
    // and would round it up to 9223372036854775808.
    EXPECT_EQ(a[1]["params"][1]["value"].get<std::int64_t>(), INT64_MAX);

    auto t = ReadLines(dir / "attribution.jsonl");
    ASSERT_EQ(t.size(), 1u);
    ExpectTimestamp(t[0]);
    EXPECT_EQ(t[0]["event"], "level_start");
    EXPECT_EQ(t[0]["params"], json::parse(R"({"af_level":"0"})"));

    auto h = ReadLines(dir / "haptics.jsonl");
    // Only the 50 ms pulse is there: the one sent after SetEnabled(false) leaves no line.
    ASSERT_EQ(h.size(), 1u);
    ExpectTimestamp(h[0]);
    EXPECT_EQ(h[0]["event"], "vibrate");
    EXPECT_EQ(h[0]["params"]["milliseconds"], 50);
}

TEST(DesktopBackends, WriteFailureIsLoggedOnceAndNotThrown) {
    TempDir dir;
    // With a plain file at this path, nothing can be created beneath it, whatever the user's
    // permissions. The temporary stream closes at the end of the statement.
    std::ofstream(dir / "blocker") << "a file where a directory should be";
    LogCapture log;
    DesktopAttribution attribution(dir / "blocker" / "attribution.jsonl");
    for (int i = 0; i < 3; ++i)
        attribution.TrackEvent("level_start", {{"af_level", "1"}});
    // Three events fail but one error is logged, so a lasting failure does not flood the log.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "attribution.jsonl"));
}

// The caller's pattern at start-up: check, and start the service from the worker when available.
TEST(DependencyCheck, CompletesOnAWorkerThread) {
    TempDir dir;
    std::ofstream(dir / "blocker") << "x";
    struct Case {
        const char* name;
        fs::path file;
        DependencyStatus expected;
    };
    const Case cases[] = {
        {"writable", dir / "analytics.jsonl", DependencyStatus::Available},
        {"unwritable", dir / "blocker" / "analytics.jsonl", DependencyStatus::StorageUnavailable},
    };
    for (const Case& c : cases) {
        LogCapture log;
        DesktopAnalytics analytics(c.file);
        // Logged before Start, so it is held; the writable case later expects exactly this one
        // line in the file.
        analytics.LogEvent("level_started", "level_number", 1);
        std::promise<std::pair<DependencyStatus, std::thread::id>> done;
        analytics.CheckAndFixDependencies([&](DependencyStatus s) {
            if (s == DependencyStatus::Available)
                analytics.Start();
            // Set last, after Start has returned: once the test thread has the result, IsStarted
            // and the file's contents are settled.
            done.set_value({s, std::this_thread::get_id()});
        });
        auto future = done.get_future();
        // The wait is bounded because get() alone would block without limit if the callback never
        // came.
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.name;
        auto [status, thread] = future.get();
        EXPECT_EQ(status, c.expected) << c.name;
        EXPECT_NE(thread, std::this_thread::get_id()) << c.name;
        EXPECT_EQ(analytics.IsStarted(), c.expected == DependencyStatus::Available) << c.name;
        if (c.expected == DependencyStatus::Available) {
            EXPECT_EQ(ReadLines(c.file).size(), 1u) << "the held event is written on start";
        } else {
            // The warning must be logged before the callback runs, since this check follows as
            // soon as the promise is set.
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "analytics cannot write")) << c.name;
        }
    }
    EXPECT_STREQ(DependencyStatusName(DependencyStatus::StorageUnavailable), "StorageUnavailable");
}

TEST(DependencyCheck, RecorderReportsTheStatusItWasGiven) {
    AnalyticsRecorder recorder;
    recorder.SetDependencyStatus(DependencyStatus::Unavailable);
    std::atomic<int> calls{0};
    // Starts as true so that a callback that never runs also fails the check below.
    std::atomic<bool> onMain{true};
    const auto main = std::this_thread::get_id();
    recorder.CheckAndFixDependencies([&](DependencyStatus s) {
        EXPECT_EQ(s, DependencyStatus::Unavailable);
        onMain = std::this_thread::get_id() == main;
        ++calls;
    });
    // The callback refers to locals of this test, so it must have ended before they are read or go
    // out of scope.
    recorder.WaitForDependencyChecks();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(onMain.load());
    // The callback does not call Start, so a count of 0 shows that the check does not start the
    // service by itself.
    EXPECT_EQ(recorder.StartCount(), 0);
}

// Replacing or shutting down the services waits for a pending check, so its callback never runs
// against a destroyed service.
TEST(DependencyCheck, ShutdownJoinsPendingChecks) {
    TempDir dir;
    Services::InstallAnalytics(std::make_unique<DesktopAnalytics>(dir / "analytics.jsonl"));
    std::atomic<bool> finished{false};
    std::promise<void> entered;
    Services::Analytics().CheckAndFixDependencies([&](DependencyStatus) {
        entered.set_value();
        // Keeps the worker inside the callback while the main thread goes on to Shutdown; a
        // Shutdown that did not wait would return with finished still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Services::Analytics();  // reaching for the services from the worker must not deadlock
        finished = true;
    });
    // Without this wait, Shutdown could come before the callback had begun, and the test would not
    // cover a check in progress.
    entered.get_future().wait();
    Services::Shutdown();
    EXPECT_TRUE(finished.load());
    // A repeated Shutdown, with no check pending any more, must also return normally.
    Services::Shutdown();
}

TEST(DependencyCheck, CallbackExceptionIsLoggedNotFatal) {
    LogCapture log;
    AnalyticsRecorder recorder;
    // An exception that leaves a thread's function ends the process through std::terminate, so the
    // service has to catch it on the worker and log its text.
    recorder.CheckAndFixDependencies([](DependencyStatus) { throw std::runtime_error("boom"); });
    recorder.WaitForDependencyChecks();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
}

}  // namespace
